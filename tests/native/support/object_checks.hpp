// Helpers of the tests of the object library's classes: the text of what a
// call throws, the error a call on an object that holds no record must give,
// and objects to build with.
#ifndef ULVO23_TESTS_OBJECT_CHECKS_HPP
#define ULVO23_TESTS_OBJECT_CHECKS_HPP

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include <xtensor/xarray.hpp>

#include "ulvo23_xtensor/ulvo23_xtensor.hpp"

namespace ulvo23_tests {

// The text of the Exception that call() throws, or "no exception".
template <class Exception, class Call>
std::string thrown(Call&& call)
{
    try {
        call();
    } catch (const Exception& error) {
        return error.what();
    }
    return "no exception";
}

// call() must throw the RuntimeError of class_name holding no record.
template <class F>
void expect_null_error(F&& call, const std::string& class_name)
{
    try {
        call();
        ADD_FAILURE() << "no error for " << class_name;
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), class_name + " is holding a null pointer to ULVO-C data!");
    }
}

// A remote point with a 2 by 2 covariance.
inline ulvo23_xtensor::TypeRemotePoint remote_point()
{
    return ulvo23_xtensor::TypeRemotePoint(1, 2, ULVO_TYPE_REMOTE_POINT_POSITION_REFERENCE_FRAME_NONE, 1.0, 2.0, 3.0,
                                           xt::pyarray<double>(xt::xarray<double>{{1.0, 0.5}, {0.5, 2.0}}));
}

}  // namespace ulvo23_tests

#endif  // ULVO23_TESTS_OBJECT_CHECKS_HPP
