// Argument conversion of the wrapper classes.
//
// A Python object made by a class's __new__ without its __init__ has no
// native object behind it. pybind11 would hand such an object to a member
// function, or copy from it, as if it held one; this caster refuses it first
// with the class's null-pointer error, for `self` and for every class-typed
// argument alike (list elements included). Include this header before any
// binding code that converts a wrapper class.
#ifndef ULVO23_XTENSOR_BINDINGS_WRAPPER_CASTER_HPP
#define ULVO23_XTENSOR_BINDINGS_WRAPPER_CASTER_HPP

#include <pybind11/pybind11.h>

#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

namespace ulvo23_xtensor::bindings {

// The wrapper classes are the types with a record pointer and a null check.
template <class T, class = void>
struct is_wrapper : std::false_type {};

template <class T>
struct is_wrapper<T, std::void_t<decltype(std::declval<const T&>().get_ulvo_c()),
                                 decltype(std::declval<const T&>().nullptr_check())>> : std::true_type {};

// Throws the class's null-pointer error when `src` is an instance of a bound
// class whose native object was never constructed.
inline void require_constructed(pybind11::handle src)
{
    PyTypeObject* type = Py_TYPE(src.ptr());
    if (pybind11::detail::all_type_info(type).empty()) {
        return;  // not an instance of a bound class: the conversion refuses it
    }
    auto* instance = reinterpret_cast<pybind11::detail::instance*>(src.ptr());
    for (const auto& value_and_holder : pybind11::detail::values_and_holders(instance)) {
        if (!value_and_holder.holder_constructed()) {
            const std::string name = pybind11::str(pybind11::handle(reinterpret_cast<PyObject*>(type)).attr("__name__"));
            throw std::runtime_error(name + " is holding a null pointer to ULVO-C data!");
        }
    }
}

}  // namespace ulvo23_xtensor::bindings

namespace pybind11::detail {

template <class T>
class type_caster<T, std::enable_if_t<ulvo23_xtensor::bindings::is_wrapper<T>::value>> : public type_caster_base<T> {
public:
    bool load(handle src, bool convert)
    {
        if (src && !src.is_none()) {
            ulvo23_xtensor::bindings::require_constructed(src);
        }
        return type_caster_base<T>::load(src, convert);
    }
};

}  // namespace pybind11::detail

#endif  // ULVO23_XTENSOR_BINDINGS_WRAPPER_CASTER_HPP
