// Argument types of the bindings for integer and string parameters, with
// their conversions from Python.
//
// pybind11's own conversions truncate: an integer parameter takes anything
// with __int__ (numpy.float32(7.9) becomes 7, and so do Fraction, Decimal and
// 0-d float arrays), and a string parameter takes bytes that are not UTF-8
// and strings with NUL characters, which a C string then cuts short. The
// registration declares integer and string parameters with the types below
// instead, so that
//  - Integer<T> takes an int, or an object that is an integer through
//    __index__ (NumPy integer scalars, 0-d integer arrays), within T's range;
//    anything else, and an int out of range, fails the conversion (TypeError);
//  - Text takes a str, bytes or bytearray; bytes that are not valid UTF-8, a
//    str that cannot be encoded as UTF-8 and any NUL character raise
//    ValueError; anything else, None included, fails the conversion;
//  - TextOrNone takes what Text takes, and None;
//  - Truth takes any object with a truth value (None is False, "" and [] are
//    False, "x" is True); an object whose truth value cannot be taken (its
//    __bool__ raises, or a NumPy array of several elements) raises that error.
// These are types of the bindings alone, so their conversions apply exactly
// where the registration uses them and nowhere else.
#ifndef ULVO23_XTENSOR_BINDINGS_ARGUMENT_CASTERS_HPP
#define ULVO23_XTENSOR_BINDINGS_ARGUMENT_CASTERS_HPP

#include <pybind11/pybind11.h>

#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

namespace ulvo23_xtensor::bindings {

template <class T>
struct Integer {
    static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>, "Integer holds an integer type");
    T value{};
    operator T() const noexcept { return value; }  // NOLINT(google-explicit-constructor)
};

struct Text {
    std::string value;
    operator const std::string&() const noexcept { return value; }  // NOLINT(google-explicit-constructor)
};

struct TextOrNone {
    std::string value;
    bool is_none = false;
    operator const std::string&() const noexcept { return value; }  // NOLINT(google-explicit-constructor)
};

struct Truth {
    bool value = false;
    operator bool() const noexcept { return value; }  // NOLINT(google-explicit-constructor)
};

// Loads an int, or an object with __index__, into `out` when it fits.
template <class T>
bool load_integer(PyObject* source, T& out)
{
    pybind11::object index;
    if (!PyLong_Check(source)) {
        if (!PyIndex_Check(source)) {
            return false;
        }
        index = pybind11::reinterpret_steal<pybind11::object>(PyNumber_Index(source));
        if (!index) {
            PyErr_Clear();
            return false;
        }
        source = index.ptr();
    }
    if constexpr (std::is_signed_v<T>) {
        int overflow = 0;
        const long long value = PyLong_AsLongLongAndOverflow(source, &overflow);
        if (overflow != 0 || (value == -1 && PyErr_Occurred() != nullptr)) {
            PyErr_Clear();
            return false;
        }
        if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max()) {
            return false;
        }
        out = static_cast<T>(value);
    } else {
        const unsigned long long value = PyLong_AsUnsignedLongLong(source);
        if (value == static_cast<unsigned long long>(-1) && PyErr_Occurred() != nullptr) {
            PyErr_Clear();  // negative, or beyond 64 bits
            return false;
        }
        if (value > std::numeric_limits<T>::max()) {
            return false;
        }
        out = static_cast<T>(value);
    }
    return true;
}

// Loads a str (as UTF-8), bytes or bytearray into `out`. Returns false for
// any other type; throws ValueError for text that is not valid UTF-8 or holds
// a NUL character.
inline bool load_text(PyObject* source, std::string& out)
{
    const char* data = nullptr;
    Py_ssize_t size = 0;
    if (PyUnicode_Check(source)) {
        data = PyUnicode_AsUTF8AndSize(source, &size);
        if (data == nullptr) {
            throw pybind11::error_already_set();  // UnicodeEncodeError, a ValueError
        }
    } else if (PyBytes_Check(source)) {
        data = PyBytes_AS_STRING(source);
        size = PyBytes_GET_SIZE(source);
    } else if (PyByteArray_Check(source)) {
        data = PyByteArray_AS_STRING(source);
        size = PyByteArray_GET_SIZE(source);
    } else {
        return false;
    }
    const auto length = static_cast<std::size_t>(size);
    if (length != 0 && std::memchr(data, '\0', length) != nullptr) {
        throw pybind11::value_error(PyUnicode_Check(source) ? "embedded null character" : "embedded null byte");
    }
    if (!PyUnicode_Check(source)) {
        PyObject* decoded = PyUnicode_DecodeUTF8(data, size, "strict");
        if (decoded == nullptr) {
            throw pybind11::error_already_set();  // UnicodeDecodeError, a ValueError
        }
        Py_DECREF(decoded);
    }
    out.assign(data, length);
    return true;
}

}  // namespace ulvo23_xtensor::bindings

namespace pybind11::detail {

template <class T>
class type_caster<ulvo23_xtensor::bindings::Integer<T>> {
public:
    PYBIND11_TYPE_CASTER(ulvo23_xtensor::bindings::Integer<T>, const_name("int"));

    bool load(handle src, bool /*convert*/)
    {
        return src && ulvo23_xtensor::bindings::load_integer(src.ptr(), value.value);
    }

    static handle cast(const ulvo23_xtensor::bindings::Integer<T>& src, return_value_policy, handle)
    {
        return make_caster<T>::cast(src.value, return_value_policy::copy, handle());
    }
};

template <>
class type_caster<ulvo23_xtensor::bindings::Text> {
public:
    PYBIND11_TYPE_CASTER(ulvo23_xtensor::bindings::Text, const_name("str"));

    bool load(handle src, bool /*convert*/)
    {
        return src && ulvo23_xtensor::bindings::load_text(src.ptr(), value.value);
    }

    static handle cast(const ulvo23_xtensor::bindings::Text& src, return_value_policy, handle)
    {
        return make_caster<std::string>::cast(src.value, return_value_policy::copy, handle());
    }
};

template <>
class type_caster<ulvo23_xtensor::bindings::Truth> {
public:
    PYBIND11_TYPE_CASTER(ulvo23_xtensor::bindings::Truth, const_name("bool"));

    bool load(handle src, bool /*convert*/)
    {
        if (!src) {
            return false;
        }
        const int truth = PyObject_IsTrue(src.ptr());
        if (truth < 0) {
            throw error_already_set();
        }
        value.value = truth != 0;
        return true;
    }

    static handle cast(const ulvo23_xtensor::bindings::Truth& src, return_value_policy, handle)
    {
        return make_caster<bool>::cast(src.value, return_value_policy::copy, handle());
    }
};

template <>
class type_caster<ulvo23_xtensor::bindings::TextOrNone> {
public:
    PYBIND11_TYPE_CASTER(ulvo23_xtensor::bindings::TextOrNone, const_name("str | None"));

    bool load(handle src, bool /*convert*/)
    {
        if (!src) {
            return false;
        }
        if (src.is_none()) {
            value.is_none = true;
            return true;
        }
        return ulvo23_xtensor::bindings::load_text(src.ptr(), value.value);
    }

    static handle cast(const ulvo23_xtensor::bindings::TextOrNone& src, return_value_policy, handle)
    {
        if (src.is_none) {
            return none().release();
        }
        return make_caster<std::string>::cast(src.value, return_value_policy::copy, handle());
    }
};

}  // namespace pybind11::detail

#endif  // ULVO23_XTENSOR_BINDINGS_ARGUMENT_CASTERS_HPP
