/*
 * Replaces a bound class's __init__ with a native function that checks the object's native part
 * before calling the class's own __init__, and adds a __class__ descriptor that refuses assignment
 * and deletion. guard_instances runs both installers on one class. The per-class state lives in an
 * InitGuard owned by a capsule; the capsule is the new function's self, so guarded_init receives
 * it on every call, and release_guard frees it when the function is freed.
 */
#include "class_guards.hpp"

#include <cstring>
#include <exception>
#include <string>

#include "ulvo23_xtensor/pybind11_internals.hpp"

namespace py = pybind11;

namespace ulvo23_xtensor::bindings {

namespace {

// What the guarded __init__ of one class needs; kept alive by the function
// object through its capsule (the method definition included).
struct InitGuard {
    // Lives inside the guard because the function object keeps a pointer to it rather than a copy,
    // and ml_doc points into doc below.
    PyMethodDef definition{};
    std::string doc;
    py::object original;  // the class's own __init__ function
    PyTypeObject* type = nullptr;
    const pybind11_internals::type_info* info = nullptr;
};

constexpr const char* kGuardCapsule = "ulvo23_xtensor.init_guard";

const char* short_name(PyTypeObject* type)
{
    // A name such as "pkg.mod.TypeHeader" gives "TypeHeader"; a name without a dot is returned
    // whole.
    const char* dot = std::strrchr(type->tp_name, '.');
    return dot == nullptr ? type->tp_name : dot + 1;
}

// Checks `self` before the class's own __init__ sees it. Anything that is no
// instance of the class is left to that __init__, which refuses it itself.
bool init_allowed(const InitGuard& guard, PyObject* self)
{
    if (!PyObject_TypeCheck(self, guard.type)) {
        return true;
    }
    auto* instance = reinterpret_cast<pybind11_internals::instance*>(self);
    pybind11_internals::value_and_holder part;
    try {
        // An object lacking this class's native part yields an empty part, checked next, instead
        // of an exception.
        part = instance->get_value_and_holder(guard.info, /*throw_if_missing=*/false);
    } catch (const std::exception& error) {
        PyErr_SetString(PyExc_RuntimeError, error.what());
        return false;
    }
    if (part.inst == nullptr) {
        PyErr_Format(PyExc_TypeError, "%s.__init__() cannot initialize a %s object: it is built by its own class",
                     short_name(guard.type), short_name(Py_TYPE(self)));
        return false;
    }
    if (part.holder_constructed()) {
        PyErr_Format(PyExc_TypeError, "%s.__init__() called on a %s object that is already initialized",
                     short_name(guard.type), short_name(Py_TYPE(self)));
        return false;
    }
    return true;
}

PyObject* guarded_init(PyObject* capsule, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames)
{
    // On a capsule of another name this returns null with a Python error already set, which the
    // null result passes on.
    auto* guard = static_cast<InitGuard*>(PyCapsule_GetPointer(capsule, kGuardCapsule));
    if (guard == nullptr) {
        return nullptr;
    }
    // A call without self goes straight to the original __init__, which refuses it itself.
    if (nargs > 0 && !init_allowed(*guard, args[0])) {
        return nullptr;
    }
    return PyObject_Vectorcall(guard->original.ptr(), args, static_cast<std::size_t>(nargs), kwnames);
}

void release_guard(PyObject* capsule)
{
    delete static_cast<InitGuard*>(PyCapsule_GetPointer(capsule, kGuardCapsule));
}

void install_init_guard(py::handle cls)
{
    auto* type = reinterpret_cast<PyTypeObject*>(cls.ptr());
    // Read from the class's own dictionary, so an inherited __init__ is never wrapped.
    py::object method = py::reinterpret_borrow<py::dict>(type->tp_dict)["__init__"];
    if (!PyInstanceMethod_Check(method.ptr())) {
        py::pybind11_fail(std::string(type->tp_name) + ": __init__ is not a bound constructor");
    }
    auto* guard = new InitGuard;
    py::capsule holder;
    try {
        // The capsule exists before any later step can throw, so from here on its destructor frees
        // the guard; only a failure to build the capsule itself needs the manual delete.
        holder = py::capsule(guard, kGuardCapsule, &release_guard);
    } catch (...) {
        delete guard;
        throw;
    }
    guard->original = py::reinterpret_borrow<py::object>(PyInstanceMethod_GET_FUNCTION(method.ptr()));
    guard->type = type;
    guard->info = pybind11_internals::get_type_info(type);
    // A different type here means the lookup found a base class's record, as for a Python
    // subclass.
    if (guard->info == nullptr || guard->info->type != type) {
        py::pybind11_fail(std::string(type->tp_name) + ": not a bound class");
    }
    py::object doc = guard->original.attr("__doc__");
    if (!doc.is_none()) {
        guard->doc = doc.cast<std::string>();
    }
    guard->definition.ml_name = "__init__";
    // The function has the fastcall-with-keywords signature; ml_flags tells the interpreter how to
    // call it.
    guard->definition.ml_meth = reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&guarded_init));
    guard->definition.ml_flags = METH_FASTCALL | METH_KEYWORDS;
    guard->definition.ml_doc = guard->doc.empty() ? nullptr : guard->doc.c_str();

    py::object module = cls.attr("__module__");
    auto function = py::reinterpret_steal<py::object>(PyCFunction_NewEx(&guard->definition, holder.ptr(), module.ptr()));
    if (!function) {
        throw py::error_already_set();
    }
    // An instance method binds the object as the first argument on attribute access, matching how
    // the original was stored.
    auto replacement = py::reinterpret_steal<py::object>(PyInstanceMethod_New(function.ptr()));
    if (!replacement) {
        throw py::error_already_set();
    }
    cls.attr("__init__") = replacement;
}

PyObject* get_class(PyObject* self, void* /*closure*/)
{
    return Py_NewRef(reinterpret_cast<PyObject*>(Py_TYPE(self)));
}

int set_class(PyObject* self, PyObject* /*value*/, void* /*closure*/)
{
    PyErr_Format(PyExc_TypeError, "__class__ of a %s object cannot be changed", short_name(Py_TYPE(self)));
    return -1;
}

// The descriptor keeps a pointer to this definition, so it is shared by every guarded class and
// lives for the process.
PyGetSetDef class_attribute{"__class__", &get_class, &set_class, nullptr, nullptr};

// A __class__ data descriptor of the class itself shadows object.__class__
// for instances of the class and of its Python subclasses.
void install_class_guard(py::handle cls)
{
    auto* type = reinterpret_cast<PyTypeObject*>(cls.ptr());
    auto descriptor = py::reinterpret_steal<py::object>(PyDescr_NewGetSet(type, &class_attribute));
    if (!descriptor) {
        throw py::error_already_set();
    }
    // Straight into the class dictionary: setattr on a class would assign the
    // class's own __class__ instead.
    if (PyDict_SetItemString(type->tp_dict, "__class__", descriptor.ptr()) != 0) {
        throw py::error_already_set();
    }
    // The dictionary was changed directly, so the type's attribute cache must be invalidated.
    PyType_Modified(type);
}

}  // namespace

void guard_instances(py::handle cls)
{
    install_init_guard(cls);
    install_class_guard(cls);
}

}  // namespace ulvo23_xtensor::bindings
