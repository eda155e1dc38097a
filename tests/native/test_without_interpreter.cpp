// The object library in a program that never starts a Python interpreter
// (this file does not include support/python_interpreter.hpp): scalars,
// embedded records, record lists and time arithmetic work; anything that
// would make or convert a NumPy array throws instead of crashing.
#include <gtest/gtest.h>
#include <pybind11/pybind11.h>

#include <xtensor/xarray.hpp>

#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "message_classes.hpp"
#include "support/bare_message.hpp"
#include "support/direction_messages.hpp"
#include "support/object_checks.hpp"
#include "ulvo23/ulvo23.h"
#include "ulvo23_xtensor/ulvo23_xtensor.hpp"
#include "xtensor-python/pyarray.hpp"

namespace {

using namespace ulvo23_xtensor;

const std::string kNoInterpreter =
    "xt::pyarray: the Python interpreter is not running and must be started first (pybind11::scoped_interpreter)";

using ulvo23_tests::header_of;

// The text of the std::runtime_error that call() throws, or "no exception".
std::string error_of(const std::function<void()>& call)
{
    return ulvo23_tests::thrown<std::runtime_error>(call);
}

void delete_object(TypeHeader* object)
{
    delete object;
}

class WithoutInterpreter : public testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(Py_IsInitialized()); }
};

// Every way of making an array, or of taking one from NumPy.
TEST_F(WithoutInterpreter, ArraysAreRefused)
{
    const double elements[3] = {1, 2, 3};
    const std::vector<std::pair<const char*, std::function<void()>>> makers = {
        {"empty", [] { xt::pyarray<double> a; }},
        {"shape", [] { xt::pyarray<float> a(std::vector<std::size_t>{2, 2}); }},
        {"extents", [] { xt::pyarray<int> a{3}; }},
        {"elements", [&] { xt::pyarray<double>::from_elements(elements, {3}); }},
        {"expression", [] { xt::pyarray<double> a(xt::xarray<double>{1.0, 2.0}); }},
        {"ndarray", [] { xt::pyarray<double> a(pybind11::reinterpret_steal<pybind11::array>(pybind11::handle())); }},
    };
    for (const auto& [name, make] : makers) {
        EXPECT_EQ(error_of(make), kNoInterpreter) << name;
    }
}

// Scalars, embedded records and record lists are read and written without
// Python; an array getter refuses and leaves the record as it was.
TEST_F(WithoutInterpreter, ScalarAccessorsWorkArrayGettersRefuse)
{
    const Ulvo23TypeIntegrity integrity{ULVO_TYPE_INTEGRITY_INTEGRITY_METHOD_RESERVED, 2.5};
    const Ulvo23TypeHeader header{ULVO_MEASUREMENT_IMU, 7, 0, 0, 0};
    const Ulvo23TypeTimestamp time{5};
    const double accel[3] = {0.1, -0.2, 9.81};
    Ulvo23MeasurementImu* record = ulvo23_measurement_imu_new(&header, &time, ULVO_MEASUREMENT_IMU_IMU_TYPE_SAMPLED,
                                                              accel, nullptr, 1, &integrity);
    ASSERT_NE(record, nullptr);
    {
        MeasurementImu imu(record, false);
        EXPECT_EQ(imu.get_message_type(), ULVO_MEASUREMENT_IMU);
        imu.set_sequence_id(9);
        EXPECT_EQ(imu.get_header().get_sequence_id(), 9);
        EXPECT_EQ(imu.get_time_of_validity() + 1.0, TypeTimestamp(1000000005));
        const std::vector<TypeIntegrity> list = imu.get_integrity();
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].get_integrity_value(), 2.5);
        imu.set_integrity({list[0], list[0]});
        EXPECT_EQ(imu.get_num_integrity(), 2);

        EXPECT_EQ(error_of([&] { imu.get_meas_accel(); }), kNoInterpreter);
        EXPECT_EQ(error_of([&] { MeasurementImu copy(imu); }), kNoInterpreter);
    }
    EXPECT_EQ(record->meas_accel[2], 9.81);
    ulvo23_measurement_imu_free(record);
}

// A list whose elements own arrays is read, handed back and copied through
// the C records: no array is made. Copying an element object is not.
TEST_F(WithoutInterpreter, RecordListsNeedNoArrays)
{
    std::shared_ptr<TypeHeader> source =
        convert_message(header_of(ulvo23_tests::directions_message(3, 5)), true, &delete_object);
    std::shared_ptr<TypeHeader> copy = copy_message(source);
    ASSERT_TRUE(copy);
    auto& directions = dynamic_cast<MeasurementDirection2DToPoints&>(*copy);
    std::vector<TypeDirection2DToPoint> obs = directions.get_obs();
    ASSERT_EQ(obs.size(), 3u);
    EXPECT_EQ(obs[2].get_remote_point().get_id(), 17u);
    EXPECT_EQ(error_of([&] { TypeDirection2DToPoint element(obs[1]); }), kNoInterpreter);

    obs.erase(obs.begin() + 1, obs.end());
    directions.set_obs(obs);
    EXPECT_EQ(directions.get_num_obs(), 1);
    EXPECT_EQ(directions.get_ulvo_c()->obs[0].remote_point.position_covariance[3], 1.0);
}

template <class M>
class EveryMessageWithoutInterpreter : public WithoutInterpreter {};
TYPED_TEST_SUITE(EveryMessageWithoutInterpreter, ulvo23_tests::Messages, ulvo23_tests::MessageNames);

// Every message is timed; a copy is made unless the class has an array field,
// and then the copy refuses, releasing what it had made.
TYPED_TEST(EveryMessageWithoutInterpreter, OperationsWorkOrRefuse)
{
    using M = TypeParam;
    std::shared_ptr<TypeHeader> handle = convert_message(header_of(ulvo23_tests::bare_message<M>(4)), true,
                                                         &delete_object);
    set_time(handle, get_time(handle) + 1.0);
    std::shared_ptr<TypeHeader> copy;
    const std::string error = error_of([&] { copy = copy_message(handle); });
    if (error == "no exception") {
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->get_message_type(), M::message_type);
        EXPECT_EQ(get_time(copy).get_elapsed_nsec(), 1000000004);
    } else {
        EXPECT_EQ(error, kNoInterpreter);
    }
}

TEST_F(WithoutInterpreter, CopyMessageOfAnArrayMessageRefuses)
{
    std::shared_ptr<TypeHeader> handle = convert_message(
        header_of(ulvo23_tests::bare_message<ulvo23_tests::Message<MeasurementImu, Ulvo23MeasurementImu,
                                                                    ULVO_MEASUREMENT_IMU, false>>()),
        true, &delete_object);
    EXPECT_EQ(error_of([&] { copy_message(handle); }), kNoInterpreter);
}

}  // namespace
