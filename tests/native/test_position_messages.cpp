// Position, velocity, position-velocity-attitude, delta-position and
// magnetic-field measurements: record layout, the covariance whose order
// num_meas travels with the data, and the quaternion of the attitude record.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/c_layout.hpp"
#include "support/python_interpreter.hpp"
#include "support/record_values.hpp"
#include "ulvo23_xtensor/ulvo23_xtensor.hpp"

namespace {

using namespace ulvo23_xtensor;
using ulvo23_tests::bits;
using ulvo23_tests::quiet_nan_f64;

// ---- C layout ----------------------------------------------------------------------------------
//
// Every record of the family has the message header block, a square covariance
// counted by an 8-bit num_meas, the error-model block and the integrity list.

using DeltaPosition = Ulvo23MeasurementDeltaPosition;
using MagneticField = Ulvo23MeasurementMagneticField;
using Position = Ulvo23MeasurementPosition;
using Pva = Ulvo23MeasurementPositionVelocityAttitude;
using Velocity = Ulvo23MeasurementVelocity;

// The position of num_meas differs between records. DeltaPosition puts it between delta_t and its
// three terms. MagneticField puts it right after the header block. Position, Pva and Velocity put
// it after their values.
RECORD_LAYOUT(DeltaPosition, LAYOUT_MESSAGE_HEAD, LAYOUT_ENUM(reference_frame), LAYOUT_FIELD(delta_t, double),
              LAYOUT_FIELD(num_meas, std::uint8_t), LAYOUT_FIELD(term1, double), LAYOUT_FIELD(term2, double),
              LAYOUT_FIELD(term3, double), LAYOUT_FIELD(covariance, double*), LAYOUT_ERROR_MODEL, LAYOUT_INTEGRITY);
RECORD_LAYOUT(MagneticField, LAYOUT_MESSAGE_HEAD, LAYOUT_FIELD(num_meas, std::uint8_t),
              LAYOUT_FIELD(x_field_strength, double), LAYOUT_FIELD(y_field_strength, double),
              LAYOUT_FIELD(z_field_strength, double), LAYOUT_FIELD(covariance, double*), LAYOUT_ERROR_MODEL,
              LAYOUT_INTEGRITY);
RECORD_LAYOUT(Position, LAYOUT_MESSAGE_HEAD, LAYOUT_ENUM(reference_frame), LAYOUT_FIELD(term1, double),
              LAYOUT_FIELD(term2, double), LAYOUT_FIELD(term3, double), LAYOUT_FIELD(num_meas, std::uint8_t),
              LAYOUT_FIELD(covariance, double*), LAYOUT_ERROR_MODEL, LAYOUT_INTEGRITY);
// The quaternion is a fixed double[4] held inside the record itself, while covariance is a pointer
// to separate storage sized by num_meas.
RECORD_LAYOUT(Pva, LAYOUT_MESSAGE_HEAD, LAYOUT_ENUM(reference_frame), LAYOUT_FIELD(p1, double),
              LAYOUT_FIELD(p2, double), LAYOUT_FIELD(p3, double), LAYOUT_FIELD(v1, double), LAYOUT_FIELD(v2, double),
              LAYOUT_FIELD(v3, double), LAYOUT_FIELD(quaternion, double[4]), LAYOUT_FIELD(num_meas, std::uint8_t),
              LAYOUT_FIELD(covariance, double*), LAYOUT_ERROR_MODEL, LAYOUT_INTEGRITY);
RECORD_LAYOUT(Velocity, LAYOUT_MESSAGE_HEAD, LAYOUT_ENUM(reference_frame), LAYOUT_FIELD(x, double),
              LAYOUT_FIELD(y, double), LAYOUT_FIELD(z, double), LAYOUT_FIELD(num_meas, std::uint8_t),
              LAYOUT_FIELD(covariance, double*), LAYOUT_ERROR_MODEL, LAYOUT_INTEGRITY);

// ---- the covariance --------------------------------------------------------------------------

const Ulvo23TypeHeader undefined_header = {ULVO_UNDEFINED, 7, 8, 9, 10};
// Every builder below shares these. The header's undefined message type is what check_covariance
// expects to find on the new record, so the check fails if _new writes a type of its own.
const Ulvo23TypeTimestamp time_5 = {5};

// One record of the family: its lifecycle functions, its wrapper class, and a
// builder taking num_meas and the covariance pointer (everything else fixed).
template <class Record, class Wrapper>
struct Family {
    // Handed to SCOPED_TRACE, so a failing expectation names the record it came from.
    const char* name;
    // Wraps the record's _new with every other argument fixed, so check_covariance can vary only
    // the count and the pointer.
    std::function<Record*(std::uint8_t num_meas, const double* covariance)> make;
    // Must return a record with its own covariance storage, which the last case checks by freeing
    // the source first.
    Record* (*copy)(const Record*);
    // Leaves the struct itself allocated, which is why check_covariance follows it with std::free
    // on the same pointer.
    void (*free_members)(Record*);
    // Releases both the owned members and the struct.
    void (*free)(Record*);
};

// Wrapper is used only as a type, to build the owning wrapper and its copy. Record must expose
// header, num_meas and covariance under those names.
template <class Record, class Wrapper>
void check_covariance(const Family<Record, Wrapper>& family)
{
    SCOPED_TRACE(family.name);
    // Holds the values 0, 0.5, 1.0, …, 17.5. Each is distinct, so a shifted or reordered copy
    // fails the element check. Its 36 entries cover the largest case, num_meas 6.
    double elements[36];
    for (int i = 0; i < 36; ++i) {
        elements[i] = 0.5 * i;
    }

    // num_meas 2 with a null covariance: the count stays, nothing is stored or
    // read, and copying and releasing touch no storage.
    Record* record = family.make(2, nullptr);
    // ASSERT rather than EXPECT, because the lines after it dereference the record.
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->header.message_type, ULVO_UNDEFINED);
    EXPECT_EQ(record->num_meas, 2);
    EXPECT_EQ(record->covariance, nullptr);
    Record* copy = family.copy(record);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->num_meas, 2);
    EXPECT_EQ(copy->covariance, nullptr);
    // A copy with no covariance storage must still be releasable member by member and then by the
    // plain C free.
    family.free_members(copy);
    std::free(copy);
    {
        // The record is not released anywhere else in this function, so the wrapper built with
        // true is what releases it at the end of this block.
        Wrapper owner(record, true);
        EXPECT_EQ(owner.get_num_meas(), 2);
        // Although num_meas is 2, the null pointer yields a 0 by 0 array rather than a 2 by 2 one.
        EXPECT_EQ(owner.get_covariance().shape(), (std::vector<std::size_t>{0, 0}));
        // A copy made through the getters holds what get_covariance returned.
        Wrapper copied(owner);
        // The copy's count comes from the 0 by 0 shape of get_covariance, so it is 0 here, not the
        // source's 2.
        EXPECT_EQ(copied.get_num_meas(), 0);
        EXPECT_EQ(copied.get_ulvo_c()->covariance, nullptr);
        EXPECT_EQ(copied.get_covariance().shape(), (std::vector<std::size_t>{0, 0}));
    }

    // num_meas 0 with a pointer: no storage.
    record = family.make(0, elements);
    // A count of 0 makes _new ignore the non-null pointer.
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->covariance, nullptr);
    // free must handle a record whose covariance pointer is null.
    family.free(record);

    // num_meas 6: 36 elements row by row, whatever the number of components;
    // the copy holds its own and outlives its source.
    record = family.make(6, elements);
    ASSERT_NE(record, nullptr);
    // ASSERT because the loop below reads all 36 elements through the copy.
    ASSERT_NE(record->covariance, nullptr);
    copy = family.copy(record);
    ASSERT_NE(copy, nullptr);
    // Distinct pointers show the copy allocated its own storage.
    EXPECT_NE(copy->covariance, record->covariance);
    // The source is freed before the copy is read, so any storage shared between them would be
    // read after release.
    family.free(record);
    EXPECT_EQ(copy->num_meas, 6);
    for (int i = 0; i < 36; ++i) {
        // Element i must equal 0.5*i in row-major order, e.g. index 35 reads 17.5 and index 7, row
        // 1 column 1, reads 3.5.
        EXPECT_EQ(copy->covariance[i], 0.5 * i) << i;
    }
    family.free(copy);
}

TEST(PositionRecords, CovarianceFollowsNumMeas)
{
    check_covariance(Family<DeltaPosition, MeasurementDeltaPosition>{
        "MeasurementDeltaPosition",
        [](std::uint8_t n, const double* covariance) {
            // n sits between delta_t (0.1) and the three terms, matching the field order of the
            // record.
            return ulvo23_measurement_delta_position_new(
                &undefined_header, &time_5, ULVO_MEASUREMENT_DELTA_POSITION_REFERENCE_FRAME_SENSOR_END, 0.1, n, 1.0,
                2.0, 3.0, covariance, ULVO_MEASUREMENT_DELTA_POSITION_ERROR_MODEL_NONE, 0, nullptr, 0, nullptr);
        },
        &ulvo23_measurement_delta_position_copy, &ulvo23_measurement_delta_position_free_members,
        &ulvo23_measurement_delta_position_free});
    check_covariance(Family<MagneticField, MeasurementMagneticField>{
        "MeasurementMagneticField",
        [](std::uint8_t n, const double* covariance) {
            // Here n comes right after the timestamp, again in field order.
            return ulvo23_measurement_magnetic_field_new(&undefined_header, &time_5, n, 1.0, 2.0, 3.0, covariance,
                                                         ULVO_MEASUREMENT_MAGNETIC_FIELD_ERROR_MODEL_NONE, 0, nullptr,
                                                         0, nullptr);
        },
        &ulvo23_measurement_magnetic_field_copy, &ulvo23_measurement_magnetic_field_free_members,
        &ulvo23_measurement_magnetic_field_free});
    check_covariance(Family<Position, MeasurementPosition>{
        "MeasurementPosition",
        [](std::uint8_t n, const double* covariance) {
            return ulvo23_measurement_position_new(&undefined_header, &time_5,
                                                   ULVO_MEASUREMENT_POSITION_REFERENCE_FRAME_GEODETIC, 1.0, 2.0, 3.0,
                                                   n, covariance, ULVO_MEASUREMENT_POSITION_ERROR_MODEL_NONE, 0,
                                                   nullptr, 0, nullptr);
        },
        &ulvo23_measurement_position_copy, &ulvo23_measurement_position_free_members,
        &ulvo23_measurement_position_free});
    check_covariance(Family<Pva, MeasurementPositionVelocityAttitude>{
        "MeasurementPositionVelocityAttitude",
        [](std::uint8_t n, const double* covariance) {
            // An identity quaternion is given so this case stays separate from the null-quaternion
            // test below.
            const double quaternion[4] = {1.0, 0.0, 0.0, 0.0};
            return ulvo23_measurement_position_velocity_attitude_new(
                &undefined_header, &time_5, ULVO_MEASUREMENT_POSITION_VELOCITY_ATTITUDE_REFERENCE_FRAME_ECI, 1.0,
                2.0, 3.0, 4.0, 5.0, 6.0, quaternion, n, covariance,
                ULVO_MEASUREMENT_POSITION_VELOCITY_ATTITUDE_ERROR_MODEL_NONE, 0, nullptr, 0, nullptr);
        },
        &ulvo23_measurement_position_velocity_attitude_copy,
        &ulvo23_measurement_position_velocity_attitude_free_members,
        &ulvo23_measurement_position_velocity_attitude_free});
    check_covariance(Family<Velocity, MeasurementVelocity>{
        "MeasurementVelocity",
        [](std::uint8_t n, const double* covariance) {
            return ulvo23_measurement_velocity_new(&undefined_header, &time_5,
                                                   ULVO_MEASUREMENT_VELOCITY_REFERENCE_FRAME_SENSOR, 1.0, 2.0, 3.0, n,
                                                   covariance, ULVO_MEASUREMENT_VELOCITY_ERROR_MODEL_NONE, 0,
                                                   nullptr, 0, nullptr);
        },
        &ulvo23_measurement_velocity_copy, &ulvo23_measurement_velocity_free_members,
        &ulvo23_measurement_velocity_free});
}

// ---- the quaternion ----------------------------------------------------------------------------

TEST(PositionRecords, NullQuaternionIsQuietNanAndTouchesNothingElse)
{
    // Four elements form the 2 by 2 covariance for num_meas 2.
    const double covariance[4] = {1.0, 2.0, 3.0, 4.0};
    // The quaternion pointer is null, while every other value is given.
    Pva* record = ulvo23_measurement_position_velocity_attitude_new(
        &undefined_header, &time_5, ULVO_MEASUREMENT_POSITION_VELOCITY_ATTITUDE_REFERENCE_FRAME_GEODETIC, 1.0, 2.0,
        3.0, 4.0, 5.0, 6.0, nullptr, 2, covariance, ULVO_MEASUREMENT_POSITION_VELOCITY_ATTITUDE_ERROR_MODEL_NONE, 0,
        nullptr, 0, nullptr);
    ASSERT_NE(record, nullptr);
    for (double element : record->quaternion) {
        // Bit patterns are compared because NaN never compares equal, even to itself.
        EXPECT_EQ(bits(element), quiet_nan_f64);
    }
    // The null quaternion must leave position and velocity exactly as passed.
    EXPECT_EQ(std::vector<double>({record->p1, record->p2, record->p3, record->v1, record->v2, record->v3}),
              std::vector<double>({1.0, 2.0, 3.0, 4.0, 5.0, 6.0}));
    ASSERT_NE(record->covariance, nullptr);
    // The covariance is checked element by element against the caller's array, in the same order.
    EXPECT_EQ(std::vector<double>(record->covariance, record->covariance + 4),
              std::vector<double>(covariance, covariance + 4));

    // The copy keeps the pattern, and so does a copy of the wrapper.
    Pva* copy = ulvo23_measurement_position_velocity_attitude_copy(record);
    ASSERT_NE(copy, nullptr);
    for (double element : copy->quaternion) {
        EXPECT_EQ(bits(element), quiet_nan_f64);
    }
    // Only the copy is freed here. The original record is then handed to the wrapper, which
    // releases it.
    ulvo23_measurement_position_velocity_attitude_free(copy);
    MeasurementPositionVelocityAttitude owner(record, true);
    MeasurementPositionVelocityAttitude copied(owner);
    // get_ulvo_c exposes the C record held by the copied wrapper, so the NaN pattern can be
    // checked after the copy constructor.
    for (double element : copied.get_ulvo_c()->quaternion) {
        EXPECT_EQ(bits(element), quiet_nan_f64);
    }
}

}  // namespace
