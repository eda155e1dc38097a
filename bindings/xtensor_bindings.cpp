/*
 * Sets the module docstring, registers the catalogue, then binds the time functions on it.
 */
#include "xtensor_bindings.hpp"

#include "registration.hpp"
#include "time_bindings.hpp"

namespace ulvo23_xtensor {

void add_bindings(pybind11::module_& m) {
    m.doc() = "ULVO C++ Xtensor";
    bindings::register_catalogue(m);
    bindings::bind_time_functions(m);
}

}  // namespace ulvo23_xtensor
