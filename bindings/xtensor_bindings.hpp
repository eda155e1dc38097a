#ifndef ULVO23_XTENSOR_BINDINGS_XTENSOR_BINDINGS_HPP
#define ULVO23_XTENSOR_BINDINGS_XTENSOR_BINDINGS_HPP

#include <pybind11/pybind11.h>

namespace ulvo23_xtensor {

// Registers the module's whole Python API on `m`: the docstring, every
// enumeration and class of the catalogue in module order, then the module
// functions. Called once per execution of the module.
void add_bindings(pybind11::module_& m);

}  // namespace ulvo23_xtensor

#endif  // ULVO23_XTENSOR_BINDINGS_XTENSOR_BINDINGS_HPP
