#ifndef ULVO23_XTENSOR_BINDINGS_TIME_BINDINGS_HPP
#define ULVO23_XTENSOR_BINDINGS_TIME_BINDINGS_HPP

#include <pybind11/pybind11.h>

#include "ulvo23_xtensor/TypeSatnavTime.hpp"
#include "ulvo23_xtensor/TypeTimestamp.hpp"
#include "wrapper_caster.hpp"

namespace ulvo23_xtensor::bindings {

// Operators and __repr__ of TypeTimestamp; called after its accessors.
void bind_timestamp_operators(pybind11::class_<TypeTimestamp, pybind11::smart_holder>& cls);
// Operators and __repr__ of TypeSatnavTime; called after its accessors.
void bind_satnav_time_operators(pybind11::class_<TypeSatnavTime, pybind11::smart_holder>& cls);
// Module functions to_type_timestamp (two overloads) and to_seconds; called after the last class.
void bind_time_functions(pybind11::module_& m);

}  // namespace ulvo23_xtensor::bindings

#endif  // ULVO23_XTENSOR_BINDINGS_TIME_BINDINGS_HPP
