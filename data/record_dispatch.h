/* The record behind each message-type number, for the message-level
 * functions (utils.c, types.c). The tables are generated from the message
 * list of the catalogue (record_dispatch.c in the build tree).
 *
 * Each function reads the type from the header that begins the message and
 * treats the message as the record of that type; a number that names no
 * record of the library (0, the extended range, anything above the last
 * message) gets the neutral answer. */
#ifndef ULVO23_RECORD_DISPATCH_H
#define ULVO23_RECORD_DISPATCH_H

#include <string.h>

#include "ulvo23/records.h"

/* The type of a message as a number: read unsigned for every range test, and
 * printed signed ("%i"). */
static inline uint32_t ulvo23_type_number(const Ulvo23TypeHeader* message)
{
    return (uint32_t)message->message_type;
}

static inline int ulvo23_signed_type(uint32_t message_type)
{
    int32_t value;
    memcpy(&value, &message_type, sizeof value);
    return (int)value;
}

/* The runtime type name of message 1 to 49; null for any other number. */
const char* ulvo23_dispatch_name(uint32_t message_type);

/* The time of validity of a message: its second field, after `info` in a
 * metadata record and after `header` in a measurement record. Null when the
 * type names no record. */
Ulvo23TypeTimestamp* ulvo23_dispatch_time_of_validity(Ulvo23TypeHeader* message);

/* A deep copy made with the record's _copy, or null when the type names no
 * record or the copy cannot be allocated. */
Ulvo23TypeHeader* ulvo23_dispatch_copy(const Ulvo23TypeHeader* message);

/* Releases the message with its record's _free and returns true; returns false,
 * releasing nothing, when the type names no record. */
bool ulvo23_dispatch_free(Ulvo23TypeHeader* message);

#endif /* ULVO23_RECORD_DISPATCH_H */
