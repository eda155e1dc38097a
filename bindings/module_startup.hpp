// Helpers of the module's start-up, kept apart from the entry point so
// that they can be tested on their own: the interpreter version check and the
// conversion of errors escaping the registration into ImportError.

#pragma once

#include <pybind11/pybind11.h>

#include <cstring>
#include <exception>

namespace ulvo23_xtensor::bindings {

// True when the interpreter version string `runtime` begins with `compiled`
// (such as "3.11") and the character after it is not a decimal digit, so that
// "3.11.4", "3.11a" and "3.11" pass while "3.110" and "3.12.0" do not.
inline bool python_version_matches(const char* runtime, const char* compiled) noexcept {
    if (runtime == nullptr || compiled == nullptr) {
        return false;
    }
    const std::size_t length = std::strlen(compiled);
    if (std::strncmp(runtime, compiled, length) != 0) {
        return false;
    }
    const char next = runtime[length];
    return next < '0' || next > '9';
}

// Calls register_api(module). Returns 0 when it returns normally; otherwise
// returns -1 with ImportError set:
//  - a Python error (pybind11::error_already_set) becomes ImportError
//    "initialization failed" raised from it (it is both cause and context);
//  - any other std::exception becomes ImportError with its what() text;
//  - anything else becomes ImportError "initialization failed".
template <class Register>
int register_guarded(pybind11::module_& module, Register&& register_api) noexcept {
    try {
        register_api(module);
        return 0;
    } catch (pybind11::error_already_set& error) {
        pybind11::raise_from(error, PyExc_ImportError, "initialization failed");
    } catch (const std::exception& error) {
        PyErr_SetString(PyExc_ImportError, error.what());
    } catch (...) {
        PyErr_SetString(PyExc_ImportError, "initialization failed");
    }
    return -1;
}

}  // namespace ulvo23_xtensor::bindings
