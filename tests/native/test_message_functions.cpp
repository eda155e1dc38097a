// The message-level functions of the data library: the core-message test,
// time of validity, copy, release and runtime names of any message through
// the type at its start, with the lines they print on standard output.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "message_classes.hpp"
#include "support/bare_message.hpp"
#include "support/direction_messages.hpp"
#include "ulvo23/ulvo23.h"

namespace {

using ulvo23_tests::bare_message;
using ulvo23_tests::header_of;
using ulvo23_tests::Messages;
using ulvo23_tests::MessageNames;

// Runs `call` and returns what it printed on standard output.
template <class Call>
std::string printed(Call&& call)
{
    // gtest's capture must be paired with GetCapturedStdout before another capture starts; the
    // text printed in between is returned.
    testing::internal::CaptureStdout();
    call();
    return testing::internal::GetCapturedStdout();
}

// Builds the enum from raw bits, so numbers that no enumerator names, and one with the top bit
// set, can be passed.
Ulvo23MessageType type_from_bits(std::uint32_t bits)
{
    Ulvo23MessageType type;
    std::memcpy(&type, &bits, sizeof type);
    return type;
}

// Indexed by message type number: 0 is "UNDEFINED" and 1 to 49 follow the library's numbering,
// which 584 and 664 rely on.
const char* const kNames[50] = {
    "UNDEFINED",
    "ULVO23_METADATA_BEIDOU_EPHEMERIS",
    "ULVO23_METADATA_GLONASS_EPHEMERIS",
    "ULVO23_METADATA_GPS_CNAV_EPHEMERIS",
    "ULVO23_METADATA_GPS_LNAV_EPHEMERIS",
    "ULVO23_METADATA_GPS_MNAV_EPHEMERIS",
    "ULVO23_METADATA_GPS_IONO_UTC_PARAMETERS",
    "ULVO23_METADATA_GALILEO_EPHEMERIS",
    "ULVO23_METADATA_IMU",
    "ULVO23_METADATA_GENERIC",
    "ULVO23_METADATA_IMAGE_FEATURES",
    "ULVO23_METADATA_MAGNETIC_FIELD",
    "ULVO23_METADATA_SATNAV_OBS",
    "ULVO23_MEASUREMENT_IMU",
    "ULVO23_MEASUREMENT_TDOA_1TX_2RX",
    "ULVO23_MEASUREMENT_TDOA_2TX_1RX",
    "ULVO23_MEASUREMENT_ACCUMULATED_DISTANCE_TRAVELED",
    "ULVO23_MEASUREMENT_ALTITUDE",
    "ULVO23_MEASUREMENT_ANGULAR_VELOCITY",
    "ULVO23_MEASUREMENT_ANGULAR_VELOCITY_1D",
    "ULVO23_MEASUREMENT_ATTITUDE_2D",
    "ULVO23_MEASUREMENT_ATTITUDE_3D",
    "ULVO23_MEASUREMENT_BAROMETER",
    "ULVO23_MEASUREMENT_DELTA_POSITION",
    "ULVO23_MEASUREMENT_DELTA_RANGE",
    "ULVO23_MEASUREMENT_DELTA_RANGE_TO_POINT",
    "ULVO23_MEASUREMENT_DIRECTION_2D_TO_POINTS",
    "ULVO23_MEASUREMENT_DIRECTION_3D_TO_POINTS",
    "ULVO23_MEASUREMENT_DIRECTION_OF_MOTION_2D",
    "ULVO23_MEASUREMENT_DIRECTION_OF_MOTION_3D",
    "ULVO23_MEASUREMENT_FREQUENCY_DIFFERENCE",
    "ULVO23_MEASUREMENT_HEADING",
    "ULVO23_MEASUREMENT_IMAGE",
    "ULVO23_MEASUREMENT_MAGNETIC_FIELD",
    "ULVO23_MEASUREMENT_MAGNETIC_FIELD_MAGNITUDE",
    "ULVO23_MEASUREMENT_POSITION",
    "ULVO23_MEASUREMENT_POSITION_ATTITUDE",
    "ULVO23_MEASUREMENT_POSITION_VELOCITY_ATTITUDE",
    "ULVO23_MEASUREMENT_RANGE_RATE_TO_POINT",
    "ULVO23_MEASUREMENT_RANGE_TO_POINT",
    "ULVO23_MEASUREMENT_SATNAV",
    "ULVO23_MEASUREMENT_SATNAV_SUBFRAME",
    "ULVO23_MEASUREMENT_SATNAV_WITH_SV_DATA",
    "ULVO23_MEASUREMENT_SPECIFIC_FORCE_1D",
    "ULVO23_MEASUREMENT_SPEED",
    "ULVO23_MEASUREMENT_TEMPERATURE",
    "ULVO23_MEASUREMENT_TIME",
    "ULVO23_MEASUREMENT_TIME_DIFFERENCE",
    "ULVO23_MEASUREMENT_TIME_FREQUENCY_DIFFERENCE",
    "ULVO23_MEASUREMENT_VELOCITY",
};

TEST(RuntimeTypeNames, NameEveryNumberFromZeroToFortyNine)
{
    const std::string out = printed([] {
        for (std::uint32_t number = 0; number < 50; ++number) {
            EXPECT_STREQ(ulvo23_runtime_type_get_name(type_from_bits(number)), kNames[number]) << number;
        }
    });
    // A valid number prints nothing.
    EXPECT_EQ(out, "");
}

TEST(MessageFunctions, NullPointers)
{
    // elapsed_nsec 5, only for the null-message set call.
    Ulvo23TypeTimestamp time{5};
    EXPECT_EQ(printed([] { EXPECT_FALSE(ulvo23_is_core_message(nullptr)); }),
              "is_core_message received a NULL pointer\n");
    EXPECT_EQ(printed([] { EXPECT_EQ(ulvo23_get_time(nullptr).elapsed_nsec, 0); }),
              "ulvo23_get_time received a NULL pointer\n");
    EXPECT_EQ(printed([&] { ulvo23_set_time(nullptr, time); }), "ulvo23_set_time received a NULL pointer\n");
    EXPECT_EQ(printed([] { EXPECT_EQ(ulvo23_copy_message(nullptr), nullptr); }),
              "ulvo23_copy_message received a NULL pointer\n");
    // Releasing null is silent, unlike the other null calls.
    EXPECT_EQ(printed([] { ulvo23_free(nullptr); }), "");
}

// Types that name no record: 0 (still a core message), the first number after
// the last message, the extended range, and a type negative as a signed number.
// The record is a header followed by a timestamp, on the stack: releasing it,
// or writing a time into it, would be caught.
struct Outside {
    // The raw bits of the type.
    std::uint32_t type;
    // Printed as a signed number, so 0x80000000 appears as -2147483648.
    const char* number;  // as printed
};

class OutsideTheMessages : public testing::TestWithParam<Outside> {};

TEST_P(OutsideTheMessages, PrintALineAndChangeNothing)
{
    const Outside outside = GetParam();
    struct {
        Ulvo23TypeHeader header;
        Ulvo23TypeTimestamp time_of_validity;
    } record = {{type_from_bits(outside.type), 7, 8, 9, 10}, {42}}, before = record;
    Ulvo23TypeHeader* message = &record.header;
    const std::string number = outside.number;

    // Of these types only 0 counts as a core message, and the test prints nothing.
    EXPECT_EQ(printed([&] { EXPECT_EQ(ulvo23_is_core_message(message), outside.type == 0); }), "");
    // No time can be read: the result holds 0 and one line names the type.
    EXPECT_EQ(printed([&] { EXPECT_EQ(ulvo23_get_time(message).elapsed_nsec, 0); }),
              "ulvo23_get_time: cannot get time from message of type " + number + "\n");
    // The set call prints a line that says "get" as well.
    EXPECT_EQ(printed([&] { ulvo23_set_time(message, Ulvo23TypeTimestamp{-1}); }),
              "ulvo23_set_time: cannot get time from message of type " + number + "\n");
    // Copying fails silently with null.
    EXPECT_EQ(printed([&] { EXPECT_EQ(ulvo23_copy_message(message), nullptr); }), "");
    // Type 0 is released silently; every other type here prints a line and releases nothing.
    EXPECT_EQ(printed([&] { ulvo23_free(message); }),
              outside.type == 0 ? "" : "ulvo23_free: cannot free message of type " + number + "\n");
    // Byte equality shows the set call did not replace 42 with -1 and nothing else was written.
    EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);

    const std::string name_line =
        printed([&] {
            const char* name = ulvo23_runtime_type_get_name(type_from_bits(outside.type));
            if (outside.type == 0) {
                EXPECT_STREQ(name, "UNDEFINED");
            } else {
                EXPECT_EQ(name, nullptr);
            }
        });
    EXPECT_EQ(name_line, outside.type == 0
                             ? ""
                             : "ulvo23_runtime_type_get_name: cannot get name from message of type " + number + "\n");
}

// 50 is one past the last name in kNames; 8192 is far outside; 0x80000000 is negative as a signed
// number.
INSTANTIATE_TEST_SUITE_P(Types, OutsideTheMessages,
                         testing::Values(Outside{0, "0"}, Outside{50, "50"}, Outside{8192, "8192"},
                                         Outside{0x80000000u, "-2147483648"}));

// ---- every message whose record exists ---------------------------------------------------------

template <class M>
class EveryMessage : public testing::Test {};
// One instance per message in Messages, named by MessageNames.
TYPED_TEST_SUITE(EveryMessage, Messages, MessageNames);

TYPED_TEST(EveryMessage, IsCoreAndNamed)
{
    using M = TypeParam;
    // A heap record of the message, released through ulvo23_free at 665.
    auto* record = bare_message<M>();
    const std::string out = printed([&] {
        EXPECT_TRUE(ulvo23_is_core_message(header_of(record)));
        // Each message type's number indexes its own name in kNames.
        EXPECT_STREQ(ulvo23_runtime_type_get_name(M::message_type), kNames[M::message_type]);
        ulvo23_free(header_of(record));
    });
    EXPECT_EQ(out, "");
}

// The time of validity is the record's second field: after `header` in a
// measurement, after `info` in a metadata message; the leading header block
// is left alone.
TYPED_TEST(EveryMessage, GetAndSetTheTimeOfValidity)
{
    using M = TypeParam;
    auto* record = bare_message<M>();
    Ulvo23TypeHeader* message = header_of(record);
    const std::string out = printed([&] {
        // Negative, both extremes, zero and one, so a narrowing or sign change in the stored field
        // would show.
        for (std::int64_t count : {INT64_C(-1500000000), INT64_MIN, INT64_MAX, INT64_C(0), INT64_C(1)}) {
            ulvo23_set_time(message, Ulvo23TypeTimestamp{count});
            // Read straight from the field, so the value lands in the second field and not only
            // round-trips.
            EXPECT_EQ(record->time_of_validity.elapsed_nsec, count);
            EXPECT_EQ(ulvo23_get_time(message).elapsed_nsec, count);
        }
    });
    EXPECT_EQ(out, "");
    // The header block and, for metadata, the description survive every set.
    EXPECT_EQ(message->message_type, M::message_type);
    EXPECT_EQ(message->vendor_id, 7u);
    if constexpr (M::is_metadata) {
        EXPECT_STREQ(record->info.sensor_description, "sensor");
    }
    ulvo23_free(message);
}

// A copy shares nothing with its source: it outlives it, and each is released
// once (a double release or a leak fails the sanitizer run).
TYPED_TEST(EveryMessage, CopyAndRelease)
{
    using M = TypeParam;
    using Record = typename M::record_type;
    // The record is built with this time, so the copy must carry it (712).
    auto* record = bare_message<M>(-1500000000);
    const std::string out = printed([&] {
        Ulvo23TypeHeader* copy = ulvo23_copy_message(header_of(record));
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, header_of(record));
        if constexpr (M::is_metadata) {
            // A metadata copy owns its own description string.
            EXPECT_NE(reinterpret_cast<Record*>(copy)->info.sensor_description, record->info.sensor_description);
        }
        // The source goes first, so every check below reads only the copy's storage.
        ulvo23_free(header_of(record));

        EXPECT_EQ(copy->message_type, M::message_type);
        EXPECT_EQ(copy->vendor_id, 7u);
        EXPECT_EQ(ulvo23_get_time(copy).elapsed_nsec, -1500000000);
        if constexpr (M::is_metadata) {
            EXPECT_STREQ(reinterpret_cast<Record*>(copy)->info.sensor_description, "sensor");
        }
        ulvo23_free(copy);
    });
    EXPECT_EQ(out, "");
}

// ---- deep copies ---------------------------------------------------------------------------

const Ulvo23TypeHeader kPositionHeader{ULVO_MEASUREMENT_POSITION, 1, 2, 3, 4};
// Minus 1.5 seconds in nanoseconds.
const Ulvo23TypeTimestamp kTime{-1500000000};

TEST(CopyMessage, CopiesOwnedArraysAndLists)
{
    // Two measurements give a 2x2 covariance: four entries.
    const double covariance[4] = {1, 2, 3, 4};
    const double params[2] = {0.5, 0.25};
    const Ulvo23TypeIntegrity integrity[2] = {{ULVO_TYPE_INTEGRITY_INTEGRITY_METHOD_RESERVED, 1.5},
                                              {ULVO_TYPE_INTEGRITY_INTEGRITY_METHOD_RESERVED, 2.5}};
    // Frame, position 1, 2, 3, two measurements, then two parameters and two integrity entries,
    // each copied into storage the record owns.
    Ulvo23MeasurementPosition* source = ulvo23_measurement_position_new(
        &kPositionHeader, &kTime, ULVO_MEASUREMENT_POSITION_REFERENCE_FRAME_GEODETIC, 1, 2, 3, 2, covariance,
        ULVO_MEASUREMENT_POSITION_ERROR_MODEL_NONE, 2, params, 2, integrity);
    ASSERT_NE(source, nullptr);

    auto* copy = reinterpret_cast<Ulvo23MeasurementPosition*>(ulvo23_copy_message(header_of(source)));
    ASSERT_NE(copy, nullptr);
    // Distinct pointers for all three arrays; with the source released at 742, the reads below
    // touch only the copy.
    EXPECT_NE(copy->covariance, source->covariance);
    EXPECT_NE(copy->error_model_params, source->error_model_params);
    EXPECT_NE(copy->integrity, source->integrity);
    ulvo23_free(header_of(source));

    EXPECT_EQ(copy->header.message_type, ULVO_MEASUREMENT_POSITION);
    EXPECT_EQ(copy->time_of_validity.elapsed_nsec, kTime.elapsed_nsec);
    ASSERT_EQ(copy->num_meas, 2);
    // All four covariance doubles compared byte for byte.
    EXPECT_EQ(std::memcmp(copy->covariance, covariance, sizeof covariance), 0);
    ASSERT_EQ(copy->num_error_model_params, 2);
    EXPECT_EQ(copy->error_model_params[1], 0.25);
    ASSERT_EQ(copy->num_integrity, 2);
    EXPECT_EQ(copy->integrity[1].integrity_value, 2.5);
    ulvo23_free(header_of(copy));
}

// The record's own _copy: a count whose array has no storage is kept as it is.
TEST(CopyMessage, KeepsACountWithoutStorage)
{
    const Ulvo23TypeHeader header{ULVO_MEASUREMENT_IMU, 0, 0, 0, 0};
    // Null arrays with an integrity count of 3 and no list.
    Ulvo23MeasurementImu* source = ulvo23_measurement_imu_new(&header, &kTime, ULVO_MEASUREMENT_IMU_IMU_TYPE_SAMPLED,
                                                              nullptr, nullptr, 3, nullptr);
    ASSERT_NE(source, nullptr);
    auto* copy = reinterpret_cast<Ulvo23MeasurementImu*>(ulvo23_copy_message(header_of(source)));
    ASSERT_NE(copy, nullptr);
    // The message copy keeps the count with a null list instead of allocating three entries.
    EXPECT_EQ(copy->num_integrity, 3);
    EXPECT_EQ(copy->integrity, nullptr);
    ulvo23_free(header_of(copy));
    ulvo23_free(header_of(source));
}

// Lists whose elements own storage of their own.
TEST(CopyMessage, CopiesListElementsWithTheirStorage)
{
    // A two-element list built by the support helper; the values it sets are read back at 786.
    Ulvo23MeasurementDirection2DToPoints* source = ulvo23_tests::directions_message(2, kTime.elapsed_nsec);
    ASSERT_NE(source, nullptr);
    auto* copy = reinterpret_cast<Ulvo23MeasurementDirection2DToPoints*>(ulvo23_copy_message(header_of(source)));
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->num_obs, 2);
    for (int i = 0; i < 2; ++i) {
        // Every element's matrix, parameters and integrity list are separate allocations in the
        // copy.
        EXPECT_NE(copy->obs[i].remote_point.position_covariance, source->obs[i].remote_point.position_covariance);
        EXPECT_NE(copy->obs[i].error_model_params, source->obs[i].error_model_params);
        EXPECT_NE(copy->obs[i].integrity, source->obs[i].integrity);
    }
    // Released before the reads, so the expected values below come from the copy alone.
    ulvo23_free(header_of(source));

    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(copy->obs[i].remote_point.id, 17u);
        EXPECT_EQ(copy->obs[i].remote_point.position_covariance[3], 1.0);
        EXPECT_EQ(copy->obs[i].error_model_params[0], 0.5);
        EXPECT_EQ(copy->obs[i].integrity[0].integrity_value, 3.5);
    }
    ulvo23_free(header_of(copy));
}

}  // namespace
