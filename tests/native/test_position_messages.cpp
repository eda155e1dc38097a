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
#include <type_traits>
#include <vector>

#include "support/python_interpreter.hpp"
#include "support/record_values.hpp"
#include "ulvo23_xtensor/ulvo23_xtensor.hpp"

namespace {

using namespace ulvo23_xtensor;
using ulvo23_tests::bits;
using ulvo23_tests::quiet_nan_f64;

// ---- C layout ----------------------------------------------------------------------------------
//
// The members, in the order listed, each at the first offset its alignment
// allows after the one before, and nothing after the last but the record's own
// padding: the layout a C compiler gives that field order on any platform.

struct Member {
    std::size_t offset;
    std::size_t size;
    std::size_t align;
};

#define MEMBER(Record, field) \
    Member { offsetof(Record, field), sizeof(Record::field), alignof(decltype(Record::field)) }

constexpr std::size_t align_up(std::size_t value, std::size_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

template <class Record, std::size_t N>
constexpr bool laid_out_in_order(const Member (&members)[N])
{
    std::size_t end = 0;
    for (std::size_t i = 0; i < N; ++i) {
        if (members[i].offset != align_up(end, members[i].align)) {
            return false;
        }
        end = members[i].offset + members[i].size;
    }
    return sizeof(Record) == align_up(end, alignof(Record));
}

// The types every record of the family shares: the message header block, the
// square covariance counted by an 8-bit num_meas, the error-model block and
// the integrity list.
template <class Record>
constexpr bool shared_member_types()
{
    return std::is_standard_layout_v<Record> && std::is_same_v<decltype(Record::header), Ulvo23TypeHeader> &&
           std::is_same_v<decltype(Record::time_of_validity), Ulvo23TypeTimestamp> &&
           std::is_same_v<decltype(Record::num_meas), std::uint8_t> &&
           std::is_same_v<decltype(Record::covariance), double*> && sizeof(Record::error_model) == 4 &&
           std::is_same_v<decltype(Record::num_error_model_params), std::uint16_t> &&
           std::is_same_v<decltype(Record::error_model_params), double*> &&
           std::is_same_v<decltype(Record::num_integrity), std::uint8_t> &&
           std::is_same_v<decltype(Record::integrity), Ulvo23TypeIntegrity*>;
}

using DeltaPosition = Ulvo23MeasurementDeltaPosition;
static_assert(shared_member_types<DeltaPosition>());
static_assert(sizeof(DeltaPosition::reference_frame) == 4);
static_assert(std::is_same_v<decltype(DeltaPosition::delta_t), double> &&
              std::is_same_v<decltype(DeltaPosition::term1), double> &&
              std::is_same_v<decltype(DeltaPosition::term2), double> &&
              std::is_same_v<decltype(DeltaPosition::term3), double>);
constexpr Member delta_position_members[] = {
    MEMBER(DeltaPosition, header),      MEMBER(DeltaPosition, time_of_validity),
    MEMBER(DeltaPosition, reference_frame), MEMBER(DeltaPosition, delta_t),
    MEMBER(DeltaPosition, num_meas),    MEMBER(DeltaPosition, term1),
    MEMBER(DeltaPosition, term2),       MEMBER(DeltaPosition, term3),
    MEMBER(DeltaPosition, covariance),  MEMBER(DeltaPosition, error_model),
    MEMBER(DeltaPosition, num_error_model_params), MEMBER(DeltaPosition, error_model_params),
    MEMBER(DeltaPosition, num_integrity), MEMBER(DeltaPosition, integrity),
};
static_assert(laid_out_in_order<DeltaPosition>(delta_position_members));

using MagneticField = Ulvo23MeasurementMagneticField;
static_assert(shared_member_types<MagneticField>());
static_assert(std::is_same_v<decltype(MagneticField::x_field_strength), double> &&
              std::is_same_v<decltype(MagneticField::y_field_strength), double> &&
              std::is_same_v<decltype(MagneticField::z_field_strength), double>);
constexpr Member magnetic_field_members[] = {
    MEMBER(MagneticField, header),           MEMBER(MagneticField, time_of_validity),
    MEMBER(MagneticField, num_meas),         MEMBER(MagneticField, x_field_strength),
    MEMBER(MagneticField, y_field_strength), MEMBER(MagneticField, z_field_strength),
    MEMBER(MagneticField, covariance),       MEMBER(MagneticField, error_model),
    MEMBER(MagneticField, num_error_model_params), MEMBER(MagneticField, error_model_params),
    MEMBER(MagneticField, num_integrity),    MEMBER(MagneticField, integrity),
};
static_assert(laid_out_in_order<MagneticField>(magnetic_field_members));

using Position = Ulvo23MeasurementPosition;
static_assert(shared_member_types<Position>());
static_assert(sizeof(Position::reference_frame) == 4);
static_assert(std::is_same_v<decltype(Position::term1), double> && std::is_same_v<decltype(Position::term2), double> &&
              std::is_same_v<decltype(Position::term3), double>);
constexpr Member position_members[] = {
    MEMBER(Position, header),        MEMBER(Position, time_of_validity), MEMBER(Position, reference_frame),
    MEMBER(Position, term1),         MEMBER(Position, term2),            MEMBER(Position, term3),
    MEMBER(Position, num_meas),      MEMBER(Position, covariance),       MEMBER(Position, error_model),
    MEMBER(Position, num_error_model_params), MEMBER(Position, error_model_params),
    MEMBER(Position, num_integrity), MEMBER(Position, integrity),
};
static_assert(laid_out_in_order<Position>(position_members));

using Pva = Ulvo23MeasurementPositionVelocityAttitude;
static_assert(shared_member_types<Pva>());
static_assert(sizeof(Pva::reference_frame) == 4);
static_assert(std::is_same_v<decltype(Pva::p1), double> && std::is_same_v<decltype(Pva::p2), double> &&
              std::is_same_v<decltype(Pva::p3), double> && std::is_same_v<decltype(Pva::v1), double> &&
              std::is_same_v<decltype(Pva::v2), double> && std::is_same_v<decltype(Pva::v3), double> &&
              std::is_same_v<decltype(Pva::quaternion), double[4]>);
constexpr Member pva_members[] = {
    MEMBER(Pva, header),     MEMBER(Pva, time_of_validity), MEMBER(Pva, reference_frame),
    MEMBER(Pva, p1),         MEMBER(Pva, p2),               MEMBER(Pva, p3),
    MEMBER(Pva, v1),         MEMBER(Pva, v2),               MEMBER(Pva, v3),
    MEMBER(Pva, quaternion), MEMBER(Pva, num_meas),         MEMBER(Pva, covariance),
    MEMBER(Pva, error_model), MEMBER(Pva, num_error_model_params), MEMBER(Pva, error_model_params),
    MEMBER(Pva, num_integrity), MEMBER(Pva, integrity),
};
static_assert(laid_out_in_order<Pva>(pva_members));

using Velocity = Ulvo23MeasurementVelocity;
static_assert(shared_member_types<Velocity>());
static_assert(sizeof(Velocity::reference_frame) == 4);
static_assert(std::is_same_v<decltype(Velocity::x), double> && std::is_same_v<decltype(Velocity::y), double> &&
              std::is_same_v<decltype(Velocity::z), double>);
constexpr Member velocity_members[] = {
    MEMBER(Velocity, header),        MEMBER(Velocity, time_of_validity), MEMBER(Velocity, reference_frame),
    MEMBER(Velocity, x),             MEMBER(Velocity, y),                MEMBER(Velocity, z),
    MEMBER(Velocity, num_meas),      MEMBER(Velocity, covariance),       MEMBER(Velocity, error_model),
    MEMBER(Velocity, num_error_model_params), MEMBER(Velocity, error_model_params),
    MEMBER(Velocity, num_integrity), MEMBER(Velocity, integrity),
};
static_assert(laid_out_in_order<Velocity>(velocity_members));

#undef MEMBER

// ---- the covariance --------------------------------------------------------------------------

const Ulvo23TypeHeader undefined_header = {ULVO_UNDEFINED, 7, 8, 9, 10};
const Ulvo23TypeTimestamp time_5 = {5};

// One record of the family: its lifecycle functions, its wrapper class, and a
// builder taking num_meas and the covariance pointer (everything else fixed).
template <class Record, class Wrapper>
struct Family {
    const char* name;
    std::function<Record*(std::uint8_t num_meas, const double* covariance)> make;
    Record* (*copy)(const Record*);
    void (*free_members)(Record*);
    void (*free)(Record*);
};

template <class Record, class Wrapper>
void check_covariance(const Family<Record, Wrapper>& family)
{
    SCOPED_TRACE(family.name);
    double elements[36];
    for (int i = 0; i < 36; ++i) {
        elements[i] = 0.5 * i;
    }

    // num_meas 2 with a null covariance: the count stays, nothing is stored or
    // read, and copying and releasing touch no storage.
    Record* record = family.make(2, nullptr);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->header.message_type, ULVO_UNDEFINED);
    EXPECT_EQ(record->num_meas, 2);
    EXPECT_EQ(record->covariance, nullptr);
    Record* copy = family.copy(record);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->num_meas, 2);
    EXPECT_EQ(copy->covariance, nullptr);
    family.free_members(copy);
    std::free(copy);
    {
        Wrapper owner(record, true);
        EXPECT_EQ(owner.get_num_meas(), 2);
        EXPECT_EQ(owner.get_covariance().shape(), (std::vector<std::size_t>{0, 0}));
        // A copy made through the getters holds what get_covariance returned.
        Wrapper copied(owner);
        EXPECT_EQ(copied.get_num_meas(), 0);
        EXPECT_EQ(copied.get_ulvo_c()->covariance, nullptr);
        EXPECT_EQ(copied.get_covariance().shape(), (std::vector<std::size_t>{0, 0}));
    }

    // num_meas 0 with a pointer: no storage.
    record = family.make(0, elements);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->covariance, nullptr);
    family.free(record);

    // num_meas 6: 36 elements row by row, whatever the number of components;
    // the copy holds its own and outlives its source.
    record = family.make(6, elements);
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->covariance, nullptr);
    copy = family.copy(record);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->covariance, record->covariance);
    family.free(record);
    EXPECT_EQ(copy->num_meas, 6);
    for (int i = 0; i < 36; ++i) {
        EXPECT_EQ(copy->covariance[i], 0.5 * i) << i;
    }
    family.free(copy);
}

TEST(PositionRecords, CovarianceFollowsNumMeas)
{
    check_covariance(Family<DeltaPosition, MeasurementDeltaPosition>{
        "MeasurementDeltaPosition",
        [](std::uint8_t n, const double* covariance) {
            return ulvo23_measurement_delta_position_new(
                &undefined_header, &time_5, ULVO_MEASUREMENT_DELTA_POSITION_REFERENCE_FRAME_SENSOR_END, 0.1, n, 1.0,
                2.0, 3.0, covariance, ULVO_MEASUREMENT_DELTA_POSITION_ERROR_MODEL_NONE, 0, nullptr, 0, nullptr);
        },
        &ulvo23_measurement_delta_position_copy, &ulvo23_measurement_delta_position_free_members,
        &ulvo23_measurement_delta_position_free});
    check_covariance(Family<MagneticField, MeasurementMagneticField>{
        "MeasurementMagneticField",
        [](std::uint8_t n, const double* covariance) {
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
    const double covariance[4] = {1.0, 2.0, 3.0, 4.0};
    Pva* record = ulvo23_measurement_position_velocity_attitude_new(
        &undefined_header, &time_5, ULVO_MEASUREMENT_POSITION_VELOCITY_ATTITUDE_REFERENCE_FRAME_GEODETIC, 1.0, 2.0,
        3.0, 4.0, 5.0, 6.0, nullptr, 2, covariance, ULVO_MEASUREMENT_POSITION_VELOCITY_ATTITUDE_ERROR_MODEL_NONE, 0,
        nullptr, 0, nullptr);
    ASSERT_NE(record, nullptr);
    for (double element : record->quaternion) {
        EXPECT_EQ(bits(element), quiet_nan_f64);
    }
    EXPECT_EQ(std::vector<double>({record->p1, record->p2, record->p3, record->v1, record->v2, record->v3}),
              std::vector<double>({1.0, 2.0, 3.0, 4.0, 5.0, 6.0}));
    ASSERT_NE(record->covariance, nullptr);
    EXPECT_EQ(std::vector<double>(record->covariance, record->covariance + 4),
              std::vector<double>(covariance, covariance + 4));

    // The copy keeps the pattern, and so does a copy of the wrapper.
    Pva* copy = ulvo23_measurement_position_velocity_attitude_copy(record);
    ASSERT_NE(copy, nullptr);
    for (double element : copy->quaternion) {
        EXPECT_EQ(bits(element), quiet_nan_f64);
    }
    ulvo23_measurement_position_velocity_attitude_free(copy);
    MeasurementPositionVelocityAttitude owner(record, true);
    MeasurementPositionVelocityAttitude copied(owner);
    for (double element : copied.get_ulvo_c()->quaternion) {
        EXPECT_EQ(bits(element), quiet_nan_f64);
    }
}

}  // namespace
