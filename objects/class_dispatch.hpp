// The class behind each message-type number, for the message-level operations
// (ulvo_xtensor.cpp). The table is generated from the message list of the
// catalogue (class_dispatch.cpp in the build tree); the operations on one
// class are the templates below.
#ifndef ULVO23_XTENSOR_CLASS_DISPATCH_HPP
#define ULVO23_XTENSOR_CLASS_DISPATCH_HPP

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "ulvo23_xtensor/TypeHeader.hpp"
#include "ulvo23_xtensor/TypeTimestamp.hpp"

namespace ulvo23_xtensor::detail {

using Deleter = std::function<void(TypeHeader*)>;

// What the operations do with a message of one class.
struct MessageClass {
    std::shared_ptr<TypeHeader> (*adopt)(Ulvo23TypeHeader* record, bool owner, Deleter deleter);
    TypeTimestamp (*get_time)(const std::shared_ptr<TypeHeader>& message);
    void (*set_time)(const std::shared_ptr<TypeHeader>& message, const TypeTimestamp& time);
    std::shared_ptr<TypeHeader> (*copy)(const std::shared_ptr<TypeHeader>& message);
};

// The class of a core message type, or null for a number that names none.
const MessageClass* message_class(std::uint32_t message_type);

template <class X>
using record_of = std::remove_pointer_t<decltype(std::declval<const X&>().get_ulvo_c())>;

// A new X holding the caller's record itself; the handle's control block holds
// the deleter (and calls it with the object if the block cannot be allocated).
template <class X>
std::shared_ptr<TypeHeader> adopt(Ulvo23TypeHeader* record, bool owner, Deleter deleter)
{
    // The header begins the record (for a metadata record, inside its info).
    X* object = new X(reinterpret_cast<record_of<X>*>(record), owner);
    return std::shared_ptr<X>(object, std::move(deleter));
}

// The message as its own class, sharing ownership for the call; empty when the
// object is not an X (its type was changed to another class's number, or it is
// a plain TypeHeader carrying a core number).
template <class X>
std::shared_ptr<X> as_class(const std::shared_ptr<TypeHeader>& message)
{
    return std::dynamic_pointer_cast<X>(message);
}

template <class X>
TypeTimestamp get_time(const std::shared_ptr<TypeHeader>& message)
{
    const std::shared_ptr<X> object = as_class<X>(message);
    if (!object) {
        throw std::invalid_argument("get_time called on a message whose class does not match its message type");
    }
    return object->get_time_of_validity();
}

template <class X>
void set_time(const std::shared_ptr<TypeHeader>& message, const TypeTimestamp& time)
{
    const std::shared_ptr<X> object = as_class<X>(message);
    if (!object) {
        throw std::invalid_argument("set_time called on a message whose class does not match its message type");
    }
    object->set_time_of_validity(time);  // a copy, read through get_elapsed_nsec
}

// A copy through X's copy constructor (the source's getters), placed in one
// allocation with its reference count.
template <class X>
std::shared_ptr<TypeHeader> copy(const std::shared_ptr<TypeHeader>& message)
{
    const std::shared_ptr<X> object = as_class<X>(message);
    if (!object) {
        return {};
    }
    return std::make_shared<X>(*object);
}

template <class X>
inline constexpr MessageClass message_class_of = {&adopt<X>, &get_time<X>, &set_time<X>, &copy<X>};

}  // namespace ulvo23_xtensor::detail

#endif  // ULVO23_XTENSOR_CLASS_DISPATCH_HPP
