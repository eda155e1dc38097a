// Argument conversion of the wrapper classes.
//
// A Python object made by a class's __new__ without its __init__ has no
// native object behind it. pybind11 would hand such an object to a member
// function, or copy from it, as if it held one; this caster refuses it first
// with the class's null-pointer error, for `self` and for every class-typed
// argument alike (list elements included). Include this header before any
// binding code that converts a wrapper class.
//
// List arguments are bound as WrapperList (below): the elements are read
// where they stand instead of being copied into wrappers of their own.
#ifndef ULVO23_XTENSOR_BINDINGS_WRAPPER_CASTER_HPP
#define ULVO23_XTENSOR_BINDINGS_WRAPPER_CASTER_HPP

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "ulvo23_xtensor/pybind11_internals.hpp"

#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace ulvo23_xtensor::bindings {

// The wrapper classes are the types with a record pointer and a null check.
template <class T, class = void>
struct is_wrapper : std::false_type {};

template <class T>
struct is_wrapper<T, std::void_t<decltype(std::declval<const T&>().get_ulvo_c()),
                                 decltype(std::declval<const T&>().nullptr_check())>> : std::true_type {};

[[noreturn]] inline void throw_unconstructed(PyTypeObject* type)
{
    const std::string name = pybind11::str(pybind11::handle(reinterpret_cast<PyObject*>(type)).attr("__name__"));
    throw std::runtime_error(name + " is holding a null pointer to ULVO-C data!");
}

// Throws the class's null-pointer error when `src` is an instance of a bound
// class whose native object was never constructed. `expected` is the class
// the argument is converted to (null when it is not registered): an instance
// of exactly that class holds one native object, whose holder flag is read
// directly; anything else is looked up.
inline void require_constructed(pybind11::handle src, const pybind11_internals::type_info* expected)
{
    namespace internals = pybind11_internals;
    PyTypeObject* type = Py_TYPE(src.ptr());
    if (expected != nullptr && type == expected->type) {
        auto* instance = reinterpret_cast<internals::instance*>(src.ptr());
        if (!internals::value_and_holder(instance, expected, 0, 0).holder_constructed()) {
            throw_unconstructed(type);
        }
        return;
    }
    if (internals::all_type_info(type).empty()) {
        return;  // not an instance of a bound class: the conversion refuses it
    }
    auto* instance = reinterpret_cast<internals::instance*>(src.ptr());
    for (const auto& value_and_holder : internals::values_and_holders(instance)) {
        if (!value_and_holder.holder_constructed()) {
            throw_unconstructed(type);
        }
    }
}

// A list argument of wrapper objects, converted to the std::vector the
// native function takes. Each element of the vector borrows the record of
// one Python object, which `objects` holds for the call (so Python code run
// while later arguments convert cannot release it), and the native function
// copies what it keeps, as it does from any vector. It accepts what pybind11
// takes for a std::vector of the class: a sequence other than str and bytes
// and, when no overload takes the arguments as they are, also other
// iterables (generators, sets, dictionary views, map and zip objects), whose
// elements are all instances of the class. An element that holds no record
// reaches the native function as one, which raises its null-pointer error.
template <class Wrapper>
struct WrapperList {
    static_assert(is_wrapper<Wrapper>::value, "WrapperList holds wrapper objects");
    std::vector<Wrapper> elements;
    pybind11::tuple objects;
    operator const std::vector<Wrapper>&() const noexcept { return elements; }  // NOLINT(google-explicit-constructor)
};

}  // namespace ulvo23_xtensor::bindings

namespace pybind11::detail {

template <class T>
class type_caster<T, std::enable_if_t<ulvo23_xtensor::bindings::is_wrapper<T>::value>> : public type_caster_base<T> {
public:
    bool load(handle src, bool convert)
    {
        if (src && !src.is_none()) {
            ulvo23_xtensor::bindings::require_constructed(
                src, ulvo23_xtensor::pybind11_internals::caster_type_info(*this));
        }
        return type_caster_base<T>::load(src, convert);
    }
};

template <class Wrapper>
class type_caster<ulvo23_xtensor::bindings::WrapperList<Wrapper>> {
public:
    using value_type = ulvo23_xtensor::bindings::WrapperList<Wrapper>;

    static constexpr auto name = io_name("collections.abc.Sequence", "list") + const_name("[") +
                                 make_caster<Wrapper>::name + const_name("]");

    bool load(handle src, bool convert)
    {
        if (!src || !ulvo23_xtensor::pybind11_internals::object_is_convertible_to_std_vector(src)) {
            return false;
        }
        if (!convert && !isinstance<sequence>(src)) {
            return false;
        }
        // The elements as they are now, held for the call.
        tuple objects = PyTuple_Check(src.ptr()) ? reinterpret_borrow<tuple>(src)
                                                 : tuple(reinterpret_borrow<object>(src));
        std::vector<Wrapper> elements;
        elements.reserve(objects.size());
        for (handle item : objects) {
            make_caster<Wrapper> element;
            if (!element.load(item, convert)) {
                return false;
            }
            const Wrapper* object = cast_op<const Wrapper*>(element);
            if (object == nullptr) {
                return false;  // None
            }
            elements.emplace_back(object->get_ulvo_c(), false);
        }
        value.elements = std::move(elements);
        value.objects = std::move(objects);
        return true;
    }

    template <typename U>
    using cast_op_type = pybind11::detail::cast_op_type<U>;

    operator value_type*() { return &value; }
    operator value_type&() { return value; }

private:
    value_type value;
};

}  // namespace pybind11::detail

#endif  // ULVO23_XTENSOR_BINDINGS_WRAPPER_CASTER_HPP
