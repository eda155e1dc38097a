// Entry point of the extension module ulvo23_xtensor (multi-phase
// initialisation): the interpreter version check, the module definition with
// its one execution step, the NumPy C-API import and the call of add_bindings.
//
// This is the only translation unit that includes NumPy's C headers; the
// NumPy interface table is therefore private to it. The headers are those of
// NumPy 2, targeting the NumPy 1.23 C-API so that the module runs with
// NumPy 1.23 and later.

#include <pybind11/pybind11.h>

#define NPY_NO_DEPRECATED_API NPY_1_23_API_VERSION
#define NPY_TARGET_VERSION NPY_1_23_API_VERSION
#include <numpy/arrayobject.h>

// Older NumPy headers compile this file as well, but ignore the target
// version and import only numpy.core at start-up.
#if !defined(NPY_2_0_API_VERSION)
#error "ulvo23_xtensor is compiled against NumPy 2's headers"
#endif

// The generated part of NumPy's headers describes the machine NumPy was built
// for; a cross build must use headers that describe its target.
static_assert(NPY_SIZEOF_LONG == sizeof(long) && NPY_SIZEOF_INTP == sizeof(Py_ssize_t) &&
                  NPY_SIZEOF_PY_INTPTR_T == sizeof(Py_intptr_t) && NPY_SIZEOF_LONGDOUBLE == sizeof(long double),
              "NumPy's headers describe another platform");

#include <mutex>

#include "module_startup.hpp"
#include "ulvo23_xtensor/pybind11_internals.hpp"
#include "xtensor_bindings.hpp"

namespace {

constexpr const char* kCompiledPythonVersion =
    PYBIND11_TOSTRING(PY_MAJOR_VERSION) "." PYBIND11_TOSTRING(PY_MINOR_VERSION);

int pybind11_exec_ulvo23_xtensor(PyObject* module_object) {
    // Hold the module for the duration of the step.
    auto module = pybind11::reinterpret_borrow<pybind11::module_>(module_object);

    // NumPy's own import routine: numpy._core._multiarray_umath (falling back
    // to numpy.core._multiarray_umath when the first is not found), the
    // "_ARRAY_API" capsule, then the ABI, C-API and byte-order checks.
    if (_import_array() < 0) {
        PyErr_Print();
        PyErr_SetString(PyExc_ImportError, "numpy.core.multiarray failed to import");
        return -1;
    }

    return ulvo23_xtensor::bindings::register_guarded(
        module, [](pybind11::module_& m) { ulvo23_xtensor::add_bindings(m); });
}

PyModuleDef_Slot module_slots[2];
PyModuleDef module_definition;
std::once_flag module_definition_once;

void build_module_definition() {
    module_slots[0] = {Py_mod_exec, reinterpret_cast<void*>(&pybind11_exec_ulvo23_xtensor)};
    module_slots[1] = {0, nullptr};
    module_definition = PyModuleDef{
        /* m_base */ PyModuleDef_HEAD_INIT,
        /* m_name */ "ulvo23_xtensor",
        /* m_doc */ nullptr,
        /* m_size */ 0,
        /* m_methods */ nullptr,
        /* m_slots */ module_slots,
        /* m_traverse */ nullptr,
        /* m_clear */ nullptr,
        /* m_free */ nullptr,
    };
}

}  // namespace

PyMODINIT_FUNC PyInit_ulvo23_xtensor() {
    const char* runtime_version = Py_GetVersion();
    if (!ulvo23_xtensor::bindings::python_version_matches(runtime_version, kCompiledPythonVersion)) {
        PyErr_Format(PyExc_ImportError,
                     "Python version mismatch: module was compiled for Python %s, "
                     "but the interpreter version is incompatible: %s.",
                     kCompiledPythonVersion, runtime_version);
        return nullptr;
    }

    try {
        // The binding library's shared state (type registry and the like).
        ulvo23_xtensor::pybind11_internals::ensure_internals();
        std::call_once(module_definition_once, build_module_definition);
    } catch (pybind11::error_already_set& error) {
        pybind11::raise_from(error, PyExc_ImportError, "initialization failed");
        return nullptr;
    } catch (const std::exception& error) {
        PyErr_SetString(PyExc_ImportError, error.what());
        return nullptr;
    }

    return PyModuleDef_Init(&module_definition);
}
