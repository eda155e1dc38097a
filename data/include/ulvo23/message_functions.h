/* Functions that work on any message through the message type stored in the
 * header at its start: the core-message test, reading and writing the time of
 * validity, copying, releasing and the runtime type name.
 *
 * A message is passed as a pointer to the start of its record, which is its
 * header (for a metadata message, the header at the start of its `info`):
 * `(Ulvo23TypeHeader*)record` or `&record->header`. The record must be the
 * record that its `message_type` names. Every range test reads the type as an
 * unsigned 32-bit number, so a type that is negative as a signed number is not
 * a core message. A type the functions cannot handle makes them print one line
 * on standard output, the type written as a signed number ("%i"), and return a
 * neutral value. */
#ifndef ULVO23_MESSAGE_FUNCTIONS_H
#define ULVO23_MESSAGE_FUNCTIONS_H

#include "ulvo23/records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Whether the type is at most 49 (0 counts as core, the extended range from
 * 8192 does not). Null: prints "is_core_message received a NULL pointer" and
 * returns false. */
ULVO23_API bool ulvo23_is_core_message(const Ulvo23TypeHeader* message);

/* A copy of the time of validity of message 1 to 49. Any other type prints
 * "ulvo23_get_time: cannot get time from message of type <type>" and returns
 * 0 nanoseconds; null prints "ulvo23_get_time received a NULL pointer" and
 * returns 0 nanoseconds. */
ULVO23_API Ulvo23TypeTimestamp ulvo23_get_time(const Ulvo23TypeHeader* message);

/* Stores `time` as the time of validity of message 1 to 49. Any other type
 * prints "ulvo23_set_time: cannot get time from message of type <type>" and
 * changes nothing; null prints "ulvo23_set_time received a NULL pointer". */
ULVO23_API void ulvo23_set_time(Ulvo23TypeHeader* message, Ulvo23TypeTimestamp time);

/* A deep copy of message 1 to 49 made with its record's _copy, owned by the
 * caller (release it with ulvo23_free), or null when it cannot be allocated.
 * Any other type returns null and prints nothing; null prints
 * "ulvo23_copy_message received a NULL pointer" and returns null. */
ULVO23_API Ulvo23TypeHeader* ulvo23_copy_message(const Ulvo23TypeHeader* message);

/* Releases message 1 to 49 with its record's _free. Null, and type 0, do
 * nothing (a record of type 0 is not released); any other type prints
 * "ulvo23_free: cannot free message of type <type>" and releases nothing. */
ULVO23_API void ulvo23_free(Ulvo23TypeHeader* message);

/* The constant name of a message type: "UNDEFINED" for 0, "ULVO23_" and the
 * member name without "ULVO_" for 1 to 49 ("ULVO23_MEASUREMENT_IMU"). Any other
 * value prints "ulvo23_runtime_type_get_name: cannot get name from message of
 * type <value>" and returns null. */
ULVO23_API const char* ulvo23_runtime_type_get_name(Ulvo23MessageType message_type);

#ifdef __cplusplus
}
#endif

#endif /* ULVO23_MESSAGE_FUNCTIONS_H */
