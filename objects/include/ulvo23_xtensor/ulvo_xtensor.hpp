// Operations on any message object through its message-type number.
//
// Messages are held through std::shared_ptr<TypeHeader> handles. The
// operations that act on a message as its own class (convert_message,
// get_time, set_time, copy_message) know the core messages 1 to 49, each by
// the class of its number; every other number is a non-core message to them.
// Failures are std::invalid_argument; an object that holds no record raises
// its class's null-pointer error (std::runtime_error) from get_message_type.
#ifndef ULVO23_XTENSOR_ULVO_XTENSOR_HPP
#define ULVO23_XTENSOR_ULVO_XTENSOR_HPP

#include <functional>
#include <memory>

#include "ulvo23/TypeTimestamp.h"
#include "ulvo23_xtensor/TypeHeader.hpp"
#include "ulvo23_xtensor/TypeTimestamp.hpp"

namespace ulvo23_xtensor {

// Whether the message type, compared as a signed 32-bit number, is at most 49:
// 0 and negative types count as core. An empty handle throws
// "is_core_message received a nullptr".
bool is_core_message(std::shared_ptr<TypeHeader> message);

// A timestamp object owning a new record with the record's count.
TypeTimestamp convert_time(const Ulvo23TypeTimestamp& time);
// A timestamp record holding the object's count.
Ulvo23TypeTimestamp convert_time(const TypeTimestamp& time);

// Wraps the caller's record, without copying it, in a new object of the class
// of its message type, with the caller's owner flag. `message` points at the
// header that begins a complete record of the kind its message_type names.
// The returned handle calls `deleter` once, with the object, when the last
// handle sharing it goes; a deleter that deletes the object releases the record
// only when `owner` is true.
// Throws "convert_message received a nullptr", "convert_message called on a
// non-ULVO-core message" and "convert_message received an empty deleter";
// then nothing is allocated and the record stays the caller's.
std::shared_ptr<TypeHeader> convert_message(Ulvo23TypeHeader* message, bool owner,
                                            std::function<void(ulvo23_xtensor::TypeHeader*)> deleter);

// A new timestamp owning a copy of the message's time of validity.
// Throws "get_time received a nullptr", "get_time called on a non-ULVO-core
// message", and "get_time called on a message whose class does not match its
// message type" (a type changed to another class's number, or a plain
// TypeHeader carrying a core number).
TypeTimestamp get_time(std::shared_ptr<TypeHeader> message);

// Sets the message's time of validity to the timestamp's count. Throws as
// get_time does, with "set_time" in the texts.
void set_time(std::shared_ptr<TypeHeader> message, TypeTimestamp time);

// A handle to a new object of the message's class that owns a copy of the
// message built through its getters, made in one allocation with its
// reference count. An empty handle, a non-core type or a class that does not
// match the type give an empty handle.
std::shared_ptr<TypeHeader> copy_message(std::shared_ptr<TypeHeader> message);

}  // namespace ulvo23_xtensor

#endif  // ULVO23_XTENSOR_ULVO_XTENSOR_HPP
