// An embedded Python interpreter for the whole run of a native test
// executable: the object library's arrays are NumPy arrays.
#ifndef ULVO23_TESTS_PYTHON_INTERPRETER_HPP
#define ULVO23_TESTS_PYTHON_INTERPRETER_HPP

#include <gtest/gtest.h>
#include <pybind11/embed.h>

#include <memory>

namespace ulvo23_tests {

class PythonInterpreter : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!Py_IsInitialized()) {
            interpreter_ = std::make_unique<pybind11::scoped_interpreter>();
        }
    }
    void TearDown() override { interpreter_.reset(); }

private:
    std::unique_ptr<pybind11::scoped_interpreter> interpreter_;
};

// Include once per test executable.
inline ::testing::Environment* const python_interpreter =
    ::testing::AddGlobalTestEnvironment(new PythonInterpreter);

}  // namespace ulvo23_tests

#endif  // ULVO23_TESTS_PYTHON_INTERPRETER_HPP
