// What the project uses of pybind11 beyond its documented interface, in one
// place: pybind11 may change any of it in a minor release.
//
// Checked against pybind11 3.1, the minor that the build asks for
// (pyproject.toml, tools/requirements-dev.txt, CMakeLists.txt and the package
// configuration). To move to another minor, check each name below against the
// new pybind11 (that it still exists and still does what its note says), then
// change the version here and in those files.
//
// Project code takes these names from ulvo23_xtensor::pybind11_internals,
// never from pybind11::detail. Not listed: the documented way of adding a
// conversion, which the casters in bindings/ and xtensor-python/pyarray.hpp
// follow (specialising pybind11::detail::type_caster, with
// PYBIND11_TYPE_CASTER, const_name, io_name, handle_type_name, make_caster,
// cast_op, cast_op_type, movable_cast_op_type and type_caster_base).
#ifndef ULVO23_XTENSOR_PYBIND11_INTERNALS_HPP
#define ULVO23_XTENSOR_PYBIND11_INTERNALS_HPP

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <type_traits>

static_assert(PYBIND11_VERSION_MAJOR == 3 && PYBIND11_VERSION_MINOR == 1,
              "ulvo23_xtensor is checked against pybind11 3.1: check ulvo23_xtensor/pybind11_internals.hpp "
              "against this pybind11 before building with it");

namespace ulvo23_xtensor::pybind11_internals {

// --- NumPy (xtensor-python/pyarray.hpp) ---------------------------------------------------------

// pybind11's table of NumPy's C-API, filled from NumPy's "_ARRAY_API" capsule
// by get(): relied on for PyArray_NewFromDescr_, PyArray_EquivTypes_,
// PyArray_Type_ and the flag values NPY_ARRAY_ALIGNED_ and
// NPY_ARRAY_C_CONTIGUOUS_ (NumPy's own values).
using npy_api = pybind11::detail::npy_api;

// pybind11's mirror of the head of NumPy's array object, and the cast to it:
// relied on for its `flags` and `descr` members.
using pybind11::detail::array_proxy;
using pybind11::detail::PyArray_Proxy;

// --- instances of bound classes (bindings/class_guards.cpp, bindings/wrapper_caster.hpp) --------

// pybind11's record of a bound class: relied on for `type`, its Python class.
using type_info = pybind11::detail::type_info;

// The Python object of a bound class: relied on for
// get_value_and_holder(info, throw_if_missing), which finds the native part
// of class `info` (a value_and_holder whose `inst` is null when the object
// has none and throw_if_missing is false).
using instance = pybind11::detail::instance;

// One native part of an instance: relied on for holder_constructed() (its
// __init__ has run), for `inst`, and for the constructor
// (instance*, const type_info*, 0, 0), which reads the only part of an
// instance of exactly that class.
using value_and_holder = pybind11::detail::value_and_holder;

// get_type_info(PyTypeObject*): the record of a bound class, null for any
// other class. all_type_info(PyTypeObject*): the records of the bound classes
// a class derives from (empty when there is none). values_and_holders(instance*):
// the native parts of an instance, one per bound base class.
using pybind11::detail::all_type_info;
using pybind11::detail::get_type_info;
using pybind11::detail::values_and_holders;

// The class that a caster derived from type_caster_base<T> converts to
// (type_caster_generic::typeinfo, looked up when the caster is made; null
// while T has no bound class).
template <class T>
const type_info* caster_type_info(const pybind11::detail::type_caster_base<T>& caster)
{
    return caster.typeinfo;
}

// --- module start-up (bindings/xtensor_bindings_module.cpp) -------------------------------------

// Makes pybind11's state shared between modules (type registry and the like)
// when there is none yet; raises a Python error on failure.
using pybind11::detail::ensure_internals;

// --- enumerations (bindings/enum_caster.hpp) ----------------------------------------------------

// The Python class that pybind11::native_enum registered for a C++
// enumeration (by std::type_index), or a null handle while there is none.
using pybind11::detail::global_internals_native_enum_type_map_get_item;

// Set to true for an enumeration whose caster the project defines itself:
// pybind11's enumeration caster then steps aside for it, through its switch
// type_caster_enum_type_enabled (specialised below).
template <class E, class = void>
struct own_enum_caster : std::false_type {};

// pybind11's caster of enumerations registered with native_enum (or enum_),
// which an own caster falls back on: relied on for load(handle, bool),
// cast(E, return_value_policy, handle) and the conversions to E* and E&.
template <class E>
using default_enum_caster = pybind11::detail::type_caster_enum_type<E>;

// --- containers (bindings/wrapper_caster.hpp) ---------------------------------------------------

// What pybind11's std::vector caster takes: a sequence other than str and
// bytes, or another iterable (generator, set, dictionary view); its check
// before any conversion.
using pybind11::detail::object_is_convertible_to_std_vector;

}  // namespace ulvo23_xtensor::pybind11_internals

namespace pybind11::detail {

// pybind11's switch between its enumeration caster and a caster of one's own.
template <class E>
struct type_caster_enum_type_enabled<
    E, std::enable_if_t<ulvo23_xtensor::pybind11_internals::own_enum_caster<E>::value>> : std::false_type {};

}  // namespace pybind11::detail

#endif  // ULVO23_XTENSOR_PYBIND11_INTERNALS_HPP
