// Lifecycle contract of the data library's records: _new, _copy,
// _free_members and _free for every field kind in use.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/record_values.hpp"
#include "ulvo23/ulvo23.h"

namespace {

using ulvo23_tests::bits;
using ulvo23_tests::quiet_nan_f32;
using ulvo23_tests::quiet_nan_f64;
using ulvo23_tests::two_entries;

// The IMU message type is used for every record in this file, including images, and the image copy
// test checks that it is kept.
const Ulvo23TypeHeader header_13 = {ULVO_MEASUREMENT_IMU, 7, 8, 9, 10};
const Ulvo23TypeTimestamp time_5 = {5};

TEST(Records, FixedArrayGivenNullIsQuietNan)
{
    const double accel[3] = {1.0, 2.0, 3.0};
    // accel is given and gyro is null, so one call shows both outcomes.
    Ulvo23MeasurementImu* imu = ulvo23_measurement_imu_new(&header_13, &time_5, ULVO_MEASUREMENT_IMU_IMU_TYPE_SAMPLED,
                                                           accel, nullptr, 0, nullptr);
    ASSERT_NE(imu, nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(imu->meas_accel[i], accel[i]);
        EXPECT_EQ(bits(imu->meas_gyro[i]), quiet_nan_f64);
    }
    ulvo23_measurement_imu_free(imu);

    float single[4] = {1.0F, 2.0F, 3.0F, 4.0F};
    // With a null source, the four floats 1 to 4 already in the destination are overwritten by
    // quiet NaN.
    ulvo23_fixed_array_f32(single, nullptr, 4);
    for (float element : single) {
        EXPECT_EQ(bits(element), quiet_nan_f32);
    }
}

// Each fixed array of a record, given as null on its own, is NaN-filled
// while every other fixed array keeps the values it was given.
struct FixedArrayCase {
    // Included in every failure message, along with the array index and element index.
    const char* name;
    // Builds the record with the fixed array `absent` (an index into the
    // record's fixed arrays) passed as null and every other one as `values`,
    // and returns the record's fixed arrays as (pointer, size) pairs.
    std::function<std::vector<std::pair<const double*, int>>(int absent, const double* values, void** record)> build;
    // Takes the record back as void*, because build hands it out type-erased through its out
    // parameter.
    std::function<void(void*)> release;
};

// Values 0 to 35 cover the largest array, a 6 by 6 covariance. Every array is compared against
// ramp from element 0, so array k holds ramp[0..size).
const double ramp[36] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17,
                         18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35};

const double* pick(int index, int absent, const double* values)
{
    // An absent value of -1 matches no index, so every array gets values.
    return index == absent ? nullptr : values;
}

std::vector<FixedArrayCase> fixed_array_cases()
{
    return {
        {"MeasurementImu",
         [](int absent, const double* v, void** out) {
             auto* r = ulvo23_measurement_imu_new(&header_13, &time_5, ULVO_MEASUREMENT_IMU_IMU_TYPE_INTEGRATED,
                                                  pick(0, absent, v), pick(1, absent, v), 0, nullptr);
             *out = r;
             // Covariance matrices are flattened through &[0][0] with rows times columns as their
             // size, e.g. 3 by 3 gives 9.
             return std::vector<std::pair<const double*, int>>{{r->meas_accel, 3}, {r->meas_gyro, 3}};
         },
         [](void* r) { ulvo23_measurement_imu_free(static_cast<Ulvo23MeasurementImu*>(r)); }},
        {"MeasurementAngularVelocity",
         [](int absent, const double* v, void** out) {
             auto* r = ulvo23_measurement_angular_velocity_new(
                 &header_13, &time_5, ULVO_MEASUREMENT_ANGULAR_VELOCITY_REFERENCE_FRAME_NED,
                 ULVO_MEASUREMENT_ANGULAR_VELOCITY_IMU_TYPE_SAMPLED, pick(0, absent, v), pick(1, absent, v),
                 ULVO_MEASUREMENT_ANGULAR_VELOCITY_ERROR_MODEL_NONE, 0, nullptr, 0, nullptr);
             *out = r;
             return std::vector<std::pair<const double*, int>>{{r->meas, 3}, {&r->covariance[0][0], 9}};
         },
         [](void* r) { ulvo23_measurement_angular_velocity_free(static_cast<Ulvo23MeasurementAngularVelocity*>(r)); }},
        {"MeasurementAttitude2D",
         [](int absent, const double* v, void** out) {
             auto* r = ulvo23_measurement_attitude_2d_new(&header_13, &time_5,
                                                          ULVO_MEASUREMENT_ATTITUDE_2D_REFERENCE_FRAME_ND,
                                                          pick(0, absent, v), pick(1, absent, v),
                                                          ULVO_MEASUREMENT_ATTITUDE_2D_ERROR_MODEL_NONE, 0, nullptr, 0,
                                                          nullptr);
             *out = r;
             // A 2 by 2 covariance, so 4 elements.
             return std::vector<std::pair<const double*, int>>{{r->attitude2d, 2}, {&r->covariance[0][0], 4}};
         },
         [](void* r) { ulvo23_measurement_attitude_2d_free(static_cast<Ulvo23MeasurementAttitude2D*>(r)); }},
        {"MeasurementAttitude3D",
         [](int absent, const double* v, void** out) {
             auto* r = ulvo23_measurement_attitude_3d_new(&header_13, &time_5,
                                                          ULVO_MEASUREMENT_ATTITUDE_3D_REFERENCE_FRAME_ECEF,
                                                          pick(0, absent, v), pick(1, absent, v),
                                                          ULVO_MEASUREMENT_ATTITUDE_3D_ERROR_MODEL_NONE, 0, nullptr, 0,
                                                          nullptr);
             *out = r;
             // The 3 by 3 tilt error covariance gives 9 elements after the 4 quaternion elements.
             return std::vector<std::pair<const double*, int>>{{r->quaternion, 4},
                                                               {&r->tilt_error_covariance[0][0], 9}};
         },
         [](void* r) { ulvo23_measurement_attitude_3d_free(static_cast<Ulvo23MeasurementAttitude3D*>(r)); }},
        {"MeasurementDirectionOfMotion3D",
         [](int absent, const double* v, void** out) {
             auto* r = ulvo23_measurement_direction_of_motion_3d_new(
                 &header_13, &time_5, ULVO_MEASUREMENT_DIRECTION_OF_MOTION_3D_REFERENCE_FRAME_SENSOR,
                 pick(0, absent, v), pick(1, absent, v), pick(2, absent, v),
                 ULVO_MEASUREMENT_DIRECTION_OF_MOTION_3D_ERROR_MODEL_NONE, 0, nullptr, 0, nullptr);
             *out = r;
             // Three fixed arrays here. The covariance is 2 by 2, 4 elements, although obs and
             // error_vector have 3.
             return std::vector<std::pair<const double*, int>>{
                 {r->obs, 3}, {r->error_vector, 3}, {&r->covariance[0][0], 4}};
         },
         [](void* r) {
             ulvo23_measurement_direction_of_motion_3d_free(static_cast<Ulvo23MeasurementDirectionOfMotion3D*>(r));
         }},
        {"MeasurementPositionAttitude",
         [](int absent, const double* v, void** out) {
             // Position is passed as scalars, so only the quaternion and covariance are fixed
             // arrays that can be absent.
             auto* r = ulvo23_measurement_position_attitude_new(
                 &header_13, &time_5, ULVO_MEASUREMENT_POSITION_ATTITUDE_REFERENCE_FRAME_GEODETIC, 1.0, 2.0, 3.0,
                 pick(0, absent, v), pick(1, absent, v), ULVO_MEASUREMENT_POSITION_ATTITUDE_ERROR_MODEL_NONE, 0,
                 nullptr, 0, nullptr);
             *out = r;
             // These checks confirm the scalars are unaffected whichever array is absent.
             EXPECT_EQ(r->p1, 1.0);
             EXPECT_EQ(r->p3, 3.0);
             // The 6 by 6 covariance uses all 36 ramp values.
             return std::vector<std::pair<const double*, int>>{{r->quaternion, 4}, {&r->covariance[0][0], 36}};
         },
         [](void* r) {
             ulvo23_measurement_position_attitude_free(static_cast<Ulvo23MeasurementPositionAttitude*>(r));
         }},
        {"MeasurementTimeFrequencyDifference",
         [](int absent, const double* v, void** out) {
             // This record's only fixed array is the covariance. The negative value -4 exercises a
             // signed field.
             auto* r = ulvo23_measurement_time_frequency_difference_new(
                 &header_13, &time_5, 1, 2, 3, -4, 5, 6, 0.5, pick(0, absent, v),
                 ULVO_MEASUREMENT_TIME_FREQUENCY_DIFFERENCE_ERROR_MODEL_NONE, 0, nullptr, 0, nullptr);
             *out = r;
             EXPECT_EQ(r->time_diff_nsec, -4);
             EXPECT_EQ(r->freq_diff, 0.5);
             // With a single array, the loop over absent runs once, with the covariance as the
             // null one.
             return std::vector<std::pair<const double*, int>>{{&r->covariance[0][0], 4}};
         },
         [](void* r) {
             ulvo23_measurement_time_frequency_difference_free(
                 static_cast<Ulvo23MeasurementTimeFrequencyDifference*>(r));
         }},
    };
}

TEST(Records, EachFixedArrayIsFilledOnItsOwn)
{
    for (const FixedArrayCase& c : fixed_array_cases()) {
        void* probe = nullptr;
        // Building once with -1 only counts the arrays. That probe record is released at once.
        const std::size_t arrays = c.build(-1, ramp, &probe).size();
        c.release(probe);
        // Each array in turn is the null one, in its own freshly built record.
        for (std::size_t absent = 0; absent < arrays; ++absent) {
            void* record = nullptr;
            const auto fields = c.build(static_cast<int>(absent), ramp, &record);
            for (std::size_t i = 0; i < fields.size(); ++i) {
                for (int k = 0; k < fields[i].second; ++k) {
                    if (i == absent) {
                        // Only the array passed as null is NaN-filled, in every element.
                        EXPECT_EQ(bits(fields[i].first[k]), quiet_nan_f64) << c.name << " array " << i << "[" << k << "]";
                    } else {
                        // Every other array must still hold the ramp unchanged, which catches a
                        // fill that spills past its own array.
                        EXPECT_EQ(fields[i].first[k], ramp[k]) << c.name << " array " << i << "[" << k << "]";
                    }
                }
            }
            // Released after every build, so each record is freed once.
            c.release(record);
        }
    }
}

TEST(Records, CountWithoutStorageIsKeptAndNeverRead)
{
    // count 5 with a null pointer: the count stays, no storage, the copy keeps
    // exactly that and releasing either touches nothing.
    Ulvo23MeasurementTemperature* t = ulvo23_measurement_temperature_new(
        &header_13, &time_5, 21.5, 0.1, ULVO_MEASUREMENT_TEMPERATURE_ERROR_MODEL_NONE, 5, nullptr, 3, nullptr);
    ASSERT_NE(t, nullptr);
    // Both counts are kept exactly, even though neither has storage behind it.
    EXPECT_EQ(t->num_error_model_params, 5);
    EXPECT_EQ(t->error_model_params, nullptr);
    EXPECT_EQ(t->num_integrity, 3);
    EXPECT_EQ(t->integrity, nullptr);
    // The copy must not try to duplicate 5 params or 3 integrity entries from null pointers.
    Ulvo23MeasurementTemperature* copy = ulvo23_measurement_temperature_copy(t);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->num_error_model_params, 5);
    EXPECT_EQ(copy->error_model_params, nullptr);
    EXPECT_EQ(copy->num_integrity, 3);
    EXPECT_EQ(copy->integrity, nullptr);
    // Both are freed with null member pointers and counts still set.
    ulvo23_measurement_temperature_free(t);
    ulvo23_measurement_temperature_free(copy);
}

TEST(Records, PointerWithCountZeroMakesNoStorage)
{
    const double params[2] = {1.0, 2.0};
    const std::uint8_t bytes[4] = {1, 2, 3, 4};
    // Every variable-length field gets a real pointer but a count of 0. These are image data,
    // model coefficients and the two integrity entries.
    Ulvo23MeasurementImage* image = ulvo23_measurement_image_new(
        &header_13, &time_5, 2, 2, false, ULVO_MEASUREMENT_IMAGE_IMAGE_TYPE_RAW_GRAY8, 0, bytes,
        ULVO_MEASUREMENT_IMAGE_CAMERA_MODEL_ULVO_LINEAR_MODEL, 0, params, 0, two_entries);
    ASSERT_NE(image, nullptr);
    // All three pointers stay null despite being given non-null sources.
    EXPECT_EQ(image->image_data, nullptr);
    EXPECT_EQ(image->model_coefficients, nullptr);
    EXPECT_EQ(image->integrity, nullptr);
    Ulvo23MeasurementImage* copy = ulvo23_measurement_image_copy(image);
    ASSERT_NE(copy, nullptr);
    // The copy keeps the zero length along with the null pointer.
    EXPECT_EQ(copy->image_data_length, 0U);
    EXPECT_EQ(copy->image_data, nullptr);
    ulvo23_measurement_image_free(image);
    ulvo23_measurement_image_free(copy);

    // The same rule applies to a record with only error-model params and integrity, both with
    // count 0.
    Ulvo23MeasurementBarometer* barometer = ulvo23_measurement_barometer_new(
        &header_13, &time_5, 1013.25, 0.5, ULVO_MEASUREMENT_BAROMETER_ERROR_MODEL_NONE, 0, params, 0, two_entries);
    ASSERT_NE(barometer, nullptr);
    EXPECT_EQ(barometer->error_model_params, nullptr);
    EXPECT_EQ(barometer->integrity, nullptr);
    ulvo23_measurement_barometer_free(barometer);
}

TEST(Records, CopiesAreDeepAndOutliveTheirSource)
{
    std::vector<std::uint8_t> bytes(20);
    // Byte i holds i, so any index can be checked against its own value.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i);
    }
    const double coefficients[3] = {0.1, 0.2, 0.3};
    // A local copy of two_entries, so it can be changed after _new without touching the shared
    // constant.
    Ulvo23TypeIntegrity entries[2] = {two_entries[0], two_entries[1]};
    Ulvo23MeasurementImage* image = ulvo23_measurement_image_new(
        &header_13, &time_5, 4, 5, true, ULVO_MEASUREMENT_IMAGE_IMAGE_TYPE_PNG, bytes.size(), bytes.data(),
        ULVO_MEASUREMENT_IMAGE_CAMERA_MODEL_ULVO_PINHOLE_PLUMB_BOB, 3, coefficients, 2, entries);
    ASSERT_NE(image, nullptr);
    // _new copied the caller's arguments: changing them afterwards changes nothing.
    bytes[0] = 99;
    entries[1].integrity_value = 7.0;
    EXPECT_EQ(image->image_data[0], 0);
    // Integrity entry 1 still reads the 0.25 it was given, not the 7.0 written afterwards.
    EXPECT_EQ(image->integrity[1].integrity_value, 0.25);

    Ulvo23MeasurementImage* copy = ulvo23_measurement_image_copy(image);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->image_data, image->image_data);
    // A write through the copy must leave the source's byte 3 at 3.
    copy->image_data[3] = 200;
    EXPECT_EQ(image->image_data[3], 3);
    // The source is freed before every read of the copy below, so shared storage would surface
    // here.
    ulvo23_measurement_image_free(image);
    EXPECT_EQ(copy->image_data_length, 20U);
    // The last byte, 19, confirms all 20 bytes were copied.
    EXPECT_EQ(copy->image_data[19], 19);
    EXPECT_EQ(copy->model_coefficients[2], 0.3);
    EXPECT_EQ(copy->integrity[0].integrity_value, 0.5);
    // The copy keeps the IMU header type even on an image record, and the fixed timestamp beside
    // it.
    EXPECT_EQ(copy->header.message_type, ULVO_MEASUREMENT_IMU);
    EXPECT_EQ(copy->time_of_validity.elapsed_nsec, 5);
    ulvo23_measurement_image_free(copy);
}

TEST(Records, MetadataHeaderOwnsItsDescription)
{
    std::string description = "abc";
    // The remaining arguments are 0.01, timestamp_clock_id 2, and 6.
    Ulvo23TypeMetadataheader* info = ulvo23_type_metadataheader_new(&header_13, description.c_str(), 0.01, 2, 6);
    ASSERT_NE(info, nullptr);
    // Changing the caller's string after _new must not reach the stored description.
    description[0] = 'x';
    EXPECT_STREQ(info->sensor_description, "abc");
    Ulvo23TypeMetadataheader* copy = ulvo23_type_metadataheader_copy(info);
    // The source is freed before the copy is checked, so the copy's description must be its own.
    ulvo23_type_metadataheader_free(info);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->sensor_description, "abc");
    EXPECT_EQ(copy->timestamp_clock_id, 2);
    ulvo23_type_metadataheader_free(copy);

    Ulvo23TypeMetadataheader* empty = ulvo23_type_metadataheader_new(&header_13, "", 0.0, 0, 0);
    ASSERT_NE(empty, nullptr);
    // An empty string still yields non-null storage holding an empty string, unlike the null case
    // below.
    ASSERT_NE(empty->sensor_description, nullptr);
    EXPECT_STREQ(empty->sensor_description, "");
    ulvo23_type_metadataheader_free(empty);

    // A null description makes the whole _new fail and return null.
    EXPECT_EQ(ulvo23_type_metadataheader_new(&header_13, nullptr, 0.0, 0, 0), nullptr);
}

TEST(Records, NewKeepsTheHeadersMessageType)
{
    const Ulvo23TypeHeader undefined = {ULVO_UNDEFINED, 1, 2, 3, 4};
    Ulvo23MeasurementSpeed* speed = ulvo23_measurement_speed_new(&undefined, &time_5,
                                                                 ULVO_MEASUREMENT_SPEED_REFERENCE_GROUND, 3.0, 0.1,
                                                                 ULVO_MEASUREMENT_SPEED_ERROR_MODEL_NONE, 0, nullptr, 0,
                                                                 nullptr);
    ASSERT_NE(speed, nullptr);
    // _new keeps the header's type even though the record is a speed measurement.
    EXPECT_EQ(speed->header.message_type, ULVO_UNDEFINED);
    // device_id reads 2, showing the other header fields are copied as given.
    EXPECT_EQ(speed->header.device_id, 2U);
    ulvo23_measurement_speed_free(speed);
}

TEST(Records, ReleasingNullDoesNothing)
{
    // Each release function must accept null, both the full free and the members-only one.
    ulvo23_measurement_image_free(nullptr);
    ulvo23_measurement_image_free_members(nullptr);
    ulvo23_type_metadataheader_free(nullptr);
    ulvo23_type_metadataheader_free_members(nullptr);
    ulvo23_type_header_free(nullptr);
    ulvo23_type_header_free_members(nullptr);
    // Copying null returns null instead of a record.
    EXPECT_EQ(ulvo23_measurement_image_copy(nullptr), nullptr);
}

TEST(Records, StorageBeyondTheAddressSpaceIsAnAllocationFailure)
{
    // A 64-bit length the platform cannot allocate fails the whole record,
    // never a truncated allocation.
    const std::uint8_t byte = 1;
    // UINT64_MAX elements cannot fit in any address space, so both helpers return null.
    EXPECT_EQ(ulvo23_duplicate(&byte, UINT64_MAX, 2), nullptr);
    EXPECT_EQ(ulvo23_allocate_zeroed(UINT64_MAX, 8), nullptr);
    // The image claims UINT64_MAX bytes behind a single byte, and _new returns null for the whole
    // record.
    EXPECT_EQ(ulvo23_measurement_image_new(&header_13, &time_5, 0, 0, false, ULVO_MEASUREMENT_IMAGE_IMAGE_TYPE_BMP,
                                           UINT64_MAX, &byte, ULVO_MEASUREMENT_IMAGE_CAMERA_MODEL_ULVO_LINEAR_MODEL,
                                           0, nullptr, 2, two_entries),
              nullptr);

    // Where size_t is narrower than 64 bits (32-bit ARM), the smallest counts
    // beyond it would wrap around to a few bytes if they were truncated.
    if constexpr (SIZE_MAX < UINT64_MAX) {
        // On a 32-bit size_t this is 2^32. Truncated, it would become 0, and beyond + 1 would
        // become 1.
        const std::uint64_t beyond = static_cast<std::uint64_t>(SIZE_MAX) + 1;
        for (const std::uint64_t count : {beyond, beyond + 1}) {
            EXPECT_EQ(ulvo23_duplicate(&byte, count, 1), nullptr);
            EXPECT_EQ(ulvo23_allocate_zeroed(count, 1), nullptr);
        }
        // The image with beyond + 1 bytes must fail as a whole rather than keep a 1-byte buffer.
        EXPECT_EQ(ulvo23_measurement_image_new(&header_13, &time_5, 0, 0, false, ULVO_MEASUREMENT_IMAGE_IMAGE_TYPE_BMP,
                                               beyond + 1, &byte,
                                               ULVO_MEASUREMENT_IMAGE_CAMERA_MODEL_ULVO_LINEAR_MODEL, 0, nullptr, 2,
                                               two_entries),
                  nullptr);
    }
}

TEST(Records, EnumerationValuesAreStoredUnchecked)
{
    // The value 7 is cast into the reference enum without checking whether it names a defined
    // value.
    Ulvo23MeasurementHeading* heading = ulvo23_measurement_heading_new(
        &header_13, &time_5, static_cast<Ulvo23MeasurementHeadingReference>(7), 1.0, 0.1,
        ULVO_MEASUREMENT_HEADING_ERROR_MODEL_NONE, 0, nullptr, 0, nullptr);
    ASSERT_NE(heading, nullptr);
    // _new stores the raw value 7 as given.
    EXPECT_EQ(static_cast<int>(heading->reference), 7);
    ulvo23_measurement_heading_free(heading);
}

}  // namespace
