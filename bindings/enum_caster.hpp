// Argument and result conversion of the message set's enumerations.
//
// Each enumeration is registered as a Python enum.Enum (pybind11::native_enum).
// pybind11's own caster reads an argument's value through the Python-level
// `value` property and makes a result by calling the enumeration with the
// value, both of which run Python code. This caster keeps, per enumeration,
// a table of its members made once from the Python class, and converts by
// looking members up in it: an argument by identity, a result by value. What
// the table cannot answer goes to pybind11's caster, so behaviour is the
// same: an argument that is no instance of the enumeration (an int, another
// enumeration's member) is refused, an instance that is no member (made
// without the enumeration's constructor) is read as pybind11 reads it, and a
// result whose value names no member raises the enumeration's ValueError.
//
// The message set's enumerations are the enumeration types declared with
// int32_t as their underlying type (see ULVO23_ENUM_BASE). Include this header
// before any code that converts one of them, in every translation unit that
// does: a unit converting one without it would define pybind11's caster for
// the same type a second way.
#ifndef ULVO23_XTENSOR_BINDINGS_ENUM_CASTER_HPP
#define ULVO23_XTENSOR_BINDINGS_ENUM_CASTER_HPP

#include <pybind11/pybind11.h>

#include "ulvo23_xtensor/pybind11_internals.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

namespace ulvo23_xtensor::bindings {

template <class E, bool = std::is_enum_v<E>>
struct is_message_enum : std::false_type {};

template <class E>
struct is_message_enum<E, true> : std::is_same<std::underlying_type_t<E>, std::int32_t> {};

// The members of one Python enumeration: in ascending order of value for
// results, and in order of address for arguments.
struct enum_members {
    PyObject* type = nullptr;
    std::vector<std::pair<std::int64_t, PyObject*>> by_value;
    std::vector<std::pair<PyObject*, std::int64_t>> by_object;

    const std::pair<PyObject*, std::int64_t>* find(PyObject* member) const
    {
        auto found = std::lower_bound(by_object.begin(), by_object.end(), std::make_pair(member, std::int64_t{0}),
                                      [](const auto& a, const auto& b) { return a.first < b.first; });
        return found != by_object.end() && found->first == member ? &*found : nullptr;
    }

    PyObject* find(std::int64_t value) const
    {
        auto found = std::lower_bound(by_value.begin(), by_value.end(), std::make_pair(value, nullptr),
                                      [](const auto& a, const auto& b) { return a.first < b.first; });
        return found != by_value.end() && found->first == value ? found->second : nullptr;
    }
};

// Reads the members of a Python enumeration, in the order it iterates them
// (aliases are not iterated; they are the same objects). A member whose value
// is no int of the enumerations' 32 bits is left out, and so goes to
// pybind11's caster.
inline enum_members* read_enum_members(pybind11::handle type)
{
    auto* members = new enum_members;
    try {
        for (pybind11::handle member : type) {
            pybind11::object value = member.attr("value");
            if (!PyLong_CheckExact(value.ptr())) {
                continue;
            }
            int overflow = 0;
            const long long number = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
            if (overflow != 0 || number < std::numeric_limits<std::int32_t>::min() ||
                number > std::numeric_limits<std::int32_t>::max()) {
                continue;
            }
            members->by_value.emplace_back(number, member.ptr());
            members->by_object.emplace_back(member.ptr(), number);
        }
    } catch (...) {
        delete members;
        throw;
    }
    std::sort(members->by_value.begin(), members->by_value.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::sort(members->by_object.begin(), members->by_object.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    // The table refers to the members without owning them: the enumeration
    // owns them, and this reference keeps the enumeration for the life of
    // the process, as the binding library's registry does.
    members->type = type.inc_ref().ptr();
    return members;
}

// The member table of E's Python enumeration, made on first use; null while
// E has no Python enumeration.
template <class E>
const enum_members* members_of()
{
    static enum_members* members = nullptr;
    if (members == nullptr) {
        pybind11::handle type =
            pybind11_internals::global_internals_native_enum_type_map_get_item(std::type_index(typeid(E)));
        if (!type) {
            return nullptr;
        }
        enum_members* read = read_enum_members(type);
        // Reading ran Python code, during which another thread may have made
        // the table: keep the first.
        if (members == nullptr) {
            members = read;
        } else {
            pybind11::handle(read->type).dec_ref();
            delete read;
        }
    }
    return members;
}

}  // namespace ulvo23_xtensor::bindings

template <class E>
struct ulvo23_xtensor::pybind11_internals::own_enum_caster<
    E, std::enable_if_t<ulvo23_xtensor::bindings::is_message_enum<E>::value>> : std::true_type {};

namespace pybind11::detail {

template <class E>
class type_caster<E, std::enable_if_t<ulvo23_xtensor::bindings::is_message_enum<E>::value>> {
public:
    static constexpr auto name = const_name<E>();

    bool load(handle src, bool convert)
    {
        const auto* members = ulvo23_xtensor::bindings::members_of<E>();
        if (members != nullptr && reinterpret_cast<PyObject*>(Py_TYPE(src.ptr())) == members->type) {
            if (const auto* member = members->find(src.ptr())) {
                value_ = static_cast<E>(member->second);
                loaded_ = true;
                return true;
            }
        }
        return fallback_.load(src, convert);
    }

    static handle cast(E src, return_value_policy policy, handle parent)
    {
        if (const auto* members = ulvo23_xtensor::bindings::members_of<E>()) {
            if (PyObject* member = members->find(static_cast<std::int64_t>(src))) {
                return handle(member).inc_ref();
            }
        }
        return ulvo23_xtensor::pybind11_internals::default_enum_caster<E>::cast(src, policy, parent);
    }

    static handle cast(const E* src, return_value_policy policy, handle parent)
    {
        return cast(*src, policy, parent);
    }

    template <typename T>
    using cast_op_type = detail::cast_op_type<T>;

    // NOLINTNEXTLINE(google-explicit-constructor)
    operator E*() { return loaded_ ? &value_ : static_cast<E*>(fallback_); }

    // NOLINTNEXTLINE(google-explicit-constructor)
    operator E&() { return loaded_ ? value_ : static_cast<E&>(fallback_); }

private:
    E value_{};
    bool loaded_ = false;
    ulvo23_xtensor::pybind11_internals::default_enum_caster<E> fallback_;
};

}  // namespace pybind11::detail

#endif  // ULVO23_XTENSOR_BINDINGS_ENUM_CASTER_HPP
