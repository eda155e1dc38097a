#include "time_bindings.hpp"

#include <pybind11/operators.h>

#include <sstream>
#include <string>

#include "argument_casters.hpp"
#include "ulvo23_xtensor/time_operations.hpp"

namespace py = pybind11;

namespace ulvo23_xtensor::bindings {

namespace {

// Text of the class's stream output on a default-formatted string stream.
template <typename Time>
std::string stream_text(const Time& time) {
    std::ostringstream os;
    os << time;
    return os.str();
}

}  // namespace

// Overloads under one method name are tried in registration order. An int
// operand counts as that many seconds: the float overloads take it as the
// nearest double, the int overloads after them as an exact double. An operand
// no overload accepts makes the operator return NotImplemented, so Python's own
// fallback applies (== is False, < raises TypeError).
void bind_timestamp_operators(py::class_<TypeTimestamp, py::smart_holder>& cls) {
    cls.def(py::self + py::self)
        .def(py::self + double())
        .def(double() + py::self)
        .def(py::self - py::self)
        .def(py::self - double())
        .def(double() - py::self)
        .def(py::self == py::self)
        .def(py::self != py::self)
        .def(py::self < py::self)
        .def(py::self > py::self)
        .def(py::self <= py::self)
        .def(py::self >= py::self)
        .def(py::self == double())
        .def(py::self != double())
        .def(py::self < double())
        .def(py::self > double())
        .def(py::self <= double())
        .def(py::self >= double())
        .def(py::self == int())
        .def(py::self != int())
        .def(py::self < int())
        .def(py::self > int())
        .def(py::self <= int())
        .def(py::self >= int())
        // Reflected forms: each sits under the method Python calls for the
        // mirrored expression (x < t is looked up as t.__gt__(x)).
        .def(double() == py::self)
        .def(double() != py::self)
        .def(double() < py::self)
        .def(double() > py::self)
        .def(double() <= py::self)
        .def(double() >= py::self)
        .def(int() == py::self)
        .def(int() != py::self)
        .def(int() < py::self)
        .def(int() > py::self)
        .def(int() <= py::self)
        .def(int() >= py::self)
        .def("__repr__", &stream_text<TypeTimestamp>);
}

void bind_satnav_time_operators(py::class_<TypeSatnavTime, py::smart_holder>& cls) {
    cls.def(py::self + double())
        .def(py::self - double())
        .def(py::self - py::self)
        .def(py::self == py::self)
        .def(py::self != py::self)
        .def(py::self > py::self)
        .def(py::self >= py::self)
        .def(py::self < py::self)
        .def(py::self <= py::self)
        .def("__repr__", &stream_text<TypeSatnavTime>);
}

void bind_time_functions(py::module_& m) {
    m.def("to_type_timestamp", py::overload_cast<double>(&to_type_timestamp), py::arg_v("t", 0.0));
    // Whole numbers only: a float, or any other non-integral number, is refused
    // rather than truncated.
    m.def(
        "to_type_timestamp",
        [](Integer<long long> sec, Integer<long long> nsec) { return to_type_timestamp(sec, nsec); },
        py::arg("sec"), py::arg("nsec"));
    m.def("to_seconds", &to_seconds, py::arg("time"));
}

}  // namespace ulvo23_xtensor::bindings
