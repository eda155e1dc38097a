// Start-up helpers of the module: the interpreter version check and the conversion of
// errors escaping the registration into ImportError.

#include <gtest/gtest.h>
#include <pybind11/embed.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "module_startup.hpp"
#include "support/python_interpreter.hpp"

namespace py = pybind11;

namespace {

using ulvo23_xtensor::bindings::python_version_matches;
using ulvo23_xtensor::bindings::register_guarded;

// ---- version check -------------------------------------------------------------------------

struct Version {
    const char* runtime;
    bool accepted;
};

// gtest uses this to print a parameter in failure messages and test listings; the quotes make the
// empty and leading-space cases visible.
void PrintTo(const Version& v, std::ostream* os) { *os << '"' << v.runtime << '"'; }

class VersionCheck : public ::testing::TestWithParam<Version> {};

// The table expects "3.11" to match only at the very start and only when it is followed by the end
// of the string or a non-digit.
TEST_P(VersionCheck, AcceptsOnly311FollowedByANonDigit) {
    EXPECT_EQ(python_version_matches(GetParam().runtime, "3.11"), GetParam().accepted);
}

// "3.110" and "3.119.0" are refused because a digit follows "3.11", " 3.11" because the match must
// start at the first character, and "" because it is too short.
INSTANTIATE_TEST_SUITE_P(Table, VersionCheck,
                         ::testing::Values(Version{"3.11.0", true}, Version{"3.11a", true}, Version{"3.11", true},
                                           Version{"3.11.7 (main, Jan  1 2024, 00:00:00) [GCC 12.2.0]", true},
                                           Version{"3.11+", true}, Version{"3.1", false},
                                           Version{"3.110", false}, Version{"3.119.0", false},
                                           Version{"3.12.0", false}, Version{"3.10.12", false},
                                           Version{"2.7.18", false}, Version{" 3.11", false},
                                           Version{"", false}));

TEST(VersionCheck, NullStringsAndTheRunningInterpreter) {
    EXPECT_FALSE(python_version_matches(nullptr, "3.11"));
    EXPECT_FALSE(python_version_matches("3.11", nullptr));
    // This checks the running interpreter's own version string, so the test passes only under a
    // 3.11 interpreter.
    EXPECT_TRUE(python_version_matches(Py_GetVersion(), "3.11"));
}

// ---- errors escaping the registration -----------------------------------------------------

struct Escape {
    const char* name;
    // Throws whatever should escape the registration callback.
    std::function<void()> raise;
    const char* message;        // text of the ImportError
    const char* cause_message;  // text of its cause, nullptr for none
};

void PrintTo(const Escape& e, std::ostream* os) { *os << e.name; }

class RegistrationErrors : public ::testing::TestWithParam<Escape> {};

TEST_P(RegistrationErrors, BecomeImportError) {
    const Escape& escape = GetParam();
    // reinterpret_steal adopts the new reference returned by PyModule_New, so the module is
    // released when the test ends.
    auto module = py::reinterpret_steal<py::module_>(PyModule_New("ulvo23_startup_test"));
    // -1 means registration failed and left a Python error pending.
    ASSERT_EQ(register_guarded(module, [&](py::module_&) { escape.raise(); }), -1);
    ASSERT_TRUE(PyErr_Occurred());

    // Constructing error_already_set fetches and clears the pending error, so later Python calls
    // in this test run with no error set.
    py::error_already_set error;  // takes the pending error
    EXPECT_TRUE(error.matches(PyExc_ImportError));
    EXPECT_EQ(py::str(error.value()).cast<std::string>(), escape.message);
    py::object cause = error.value().attr("__cause__");
    py::object context = error.value().attr("__context__");
    if (escape.cause_message == nullptr) {
        EXPECT_TRUE(cause.is_none());
    } else {
        ASSERT_TRUE(py::isinstance(cause, py::handle(PyExc_ValueError)));
        EXPECT_EQ(py::str(cause).cast<std::string>(), escape.cause_message);
        // Both links point at the same ValueError, as happens when ImportError is raised from
        // inside the handler of that error.
        EXPECT_TRUE(context.is(cause));
    }
}

// Expected results: a Python error becomes the generic text with its ValueError chained as cause;
// std and pybind11 exceptions keep their own message; any other thrown value gets the generic
// text.
INSTANTIATE_TEST_SUITE_P(
    Table, RegistrationErrors,
    ::testing::Values(
        Escape{"python_error",
               [] {
                   PyErr_SetString(PyExc_ValueError, "registration broke");
                   // error_already_set captures the error just set, so the guard sees a Python
                   // exception rather than a plain C++ one.
                   throw py::error_already_set();
               },
               "initialization failed", "registration broke"},
        Escape{"std_exception", [] { throw std::runtime_error("native failure"); }, "native failure", nullptr},
        Escape{"pybind11_builtin_exception", [] { throw py::type_error("bad type"); }, "bad type", nullptr},
        Escape{"other_exception", [] { throw 42; }, "initialization failed", nullptr}),
    [](const ::testing::TestParamInfo<Escape>& info) { return std::string(info.param.name); });

TEST(RegistrationErrors, SuccessCallsOnceWithTheModule) {
    auto module = py::reinterpret_steal<py::module_>(PyModule_New("ulvo23_startup_ok"));
    int calls = 0;
    EXPECT_EQ(register_guarded(module,
                               [&](py::module_& m) {
                                   ++calls;
                                   // The callback receives the very module passed in.
                                   EXPECT_TRUE(m.is(module));
                                   m.doc() = "set";
                               }),
              0);
    EXPECT_EQ(calls, 1);
    // Success must leave no error pending.
    EXPECT_FALSE(PyErr_Occurred());
    EXPECT_EQ(module.doc().cast<std::string>(), "set");
}

}  // namespace
