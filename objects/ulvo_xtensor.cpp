/*
 * Turns raw C message records into shared message objects and reads, writes or copies their time
 * of validity. Each message-level call looks up the per-type class entry from the numeric message
 * type and hands the work to it, so only types that have an entry are handled. A null handle and
 * an unknown type throw std::invalid_argument, except in copy_message, which returns an empty
 * handle for both. The two convert_time overloads only move the elapsed nanoseconds between the C
 * record and the timestamp object.
 */
#include "ulvo23_xtensor/ulvo_xtensor.hpp"

#include <cstdint>
#include <stdexcept>
#include <utility>

#include "class_dispatch.hpp"

namespace ulvo23_xtensor {

namespace {

// The class of the message's type, read through the object's virtual getter
// (the null-pointer error of an object that holds no record comes from there).
const detail::MessageClass* class_of(const TypeHeader& message)
{
    return detail::message_class(static_cast<std::uint32_t>(message.get_message_type()));
}

}  // namespace

bool is_core_message(std::shared_ptr<TypeHeader> message)
{
    if (!message) {
        throw std::invalid_argument("is_core_message received a nullptr");
    }
    // Core means a numeric type not above ULVO_MEASUREMENT_VELOCITY; unlike the calls below, this
    // test does not look at the class table.
    return static_cast<std::int32_t>(message->get_message_type()) <= ULVO_MEASUREMENT_VELOCITY;
}

TypeTimestamp convert_time(const Ulvo23TypeTimestamp& time)
{
    return TypeTimestamp(time.elapsed_nsec);
}

Ulvo23TypeTimestamp convert_time(const TypeTimestamp& time)
{
    // Value-initialised, so any field other than elapsed_nsec starts at zero.
    Ulvo23TypeTimestamp record{};
    record.elapsed_nsec = time.get_elapsed_nsec();
    return record;
}

std::shared_ptr<TypeHeader> convert_message(Ulvo23TypeHeader* message, bool owner,
                                            std::function<void(ulvo23_xtensor::TypeHeader*)> deleter)
{
    if (message == nullptr) {
        throw std::invalid_argument("convert_message received a nullptr");
    }
    // The type comes straight from the raw C header; a type with no class entry is not a core
    // message.
    const detail::MessageClass* message_class =
        detail::message_class(static_cast<std::uint32_t>(message->message_type));
    if (message_class == nullptr) {
        throw std::invalid_argument("convert_message called on a non-ULVO-core message");
    }
    // The last handle would call it: refused before anything is allocated.
    if (!deleter) {
        throw std::invalid_argument("convert_message received an empty deleter");
    }
    // The class entry builds the object for this type, passing owner and the deleter on unchanged.
    return message_class->adopt(message, owner, std::move(deleter));
}

TypeTimestamp get_time(std::shared_ptr<TypeHeader> message)
{
    if (!message) {
        throw std::invalid_argument("get_time received a nullptr");
    }
    const detail::MessageClass* message_class = class_of(*message);
    if (message_class == nullptr) {
        throw std::invalid_argument("get_time called on a non-ULVO-core message");
    }
    return message_class->get_time(message);
}

void set_time(std::shared_ptr<TypeHeader> message, TypeTimestamp time)
{
    if (!message) {
        throw std::invalid_argument("set_time received a nullptr");
    }
    const detail::MessageClass* message_class = class_of(*message);
    if (message_class == nullptr) {
        throw std::invalid_argument("set_time called on a non-ULVO-core message");
    }
    message_class->set_time(message, time);
}

std::shared_ptr<TypeHeader> copy_message(std::shared_ptr<TypeHeader> message)
{
    if (!message) {
        // Unlike get_time and set_time, a null or unknown message yields an empty handle rather
        // than an exception.
        return {};
    }
    const detail::MessageClass* message_class = class_of(*message);
    if (message_class == nullptr) {
        return {};
    }
    return message_class->copy(message);
}

}  // namespace ulvo23_xtensor
