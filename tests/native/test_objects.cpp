// Wrapper classes: ownership, copies, moves, the message base and the
// argument checks of constructors and setters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <xtensor/xarray.hpp>

#include "support/object_checks.hpp"
#include "support/python_interpreter.hpp"
#include "ulvo23_xtensor/ulvo23_xtensor.hpp"

namespace {

using namespace ulvo23_xtensor;
using ulvo23_tests::expect_null_error;

// Builds a header of the given type with fixed values; later checks rely on the second value
// reading back as the device id (2) and the fourth as the sequence id (4).
TypeHeader header(Ulvo23MessageType type = ULVO_MEASUREMENT_IMU)
{
    return TypeHeader(type, 1, 2, 3, 4);
}

// Makes count integrity entries whose values rise by 0.5, so a count of 3 gives 0.0, 0.5 and 1.0,
// and a count of 0 gives an empty list.
std::vector<TypeIntegrity> integrity(std::size_t count)
{
    std::vector<TypeIntegrity> entries;
    for (std::size_t i = 0; i < count; ++i) {
        entries.emplace_back(ULVO_TYPE_INTEGRITY_INTEGRITY_METHOD_RESERVED, 0.5 * static_cast<double>(i));
    }
    return entries;
}

// A sampled IMU message with accel {1, 2, 3}, gyro {4, 5, 6}, timestamp 5 and two integrity
// entries; the tests compare against these values and against that count of 2.
MeasurementImu imu()
{
    return MeasurementImu(header(), TypeTimestamp(5), ULVO_MEASUREMENT_IMU_IMU_TYPE_SAMPLED,
                          xt::pyarray<double>(xt::xarray<double>{1.0, 2.0, 3.0}),
                          xt::pyarray<double>(xt::xarray<double>{4.0, 5.0, 6.0}), integrity(2));
}

// Copies the array's elements into a vector of the same size, so whole arrays can be compared with
// one EXPECT_EQ.
std::vector<double> values(const xt::pyarray<double>& array)
{
    std::vector<double> out(array.size());
    array.copy_to(out.data());
    return out;
}

// The second constructor argument decides ownership: false borrows the record and leaves it alive,
// true takes it and releases it with the object.
TEST(Objects, RecordConstructorBorrowsOrOwns)
{
    const Ulvo23TypeHeader h = {ULVO_MEASUREMENT_BAROMETER, 1, 2, 3, 4};
    const Ulvo23TypeTimestamp t = {9};
    // Both storage pointers are null with counts of 0, so the raw record holds only scalars and
    // the header.
    Ulvo23MeasurementBarometer* record = ulvo23_measurement_barometer_new(
        &h, &t, 1000.0, 1.0, ULVO_MEASUREMENT_BAROMETER_ERROR_MODEL_NONE, 0, nullptr, 0, nullptr);
    {
        // Setters on a borrowing object write straight into the caller's record, which the checks
        // after this scope read back.
        MeasurementBarometer borrowed(record, false);
        borrowed.set_pressure(990.0);
        borrowed.set_vendor_id(77);
    }
    // The borrowed record outlives the object and shows its changes.
    EXPECT_EQ(record->pressure, 990.0);
    EXPECT_EQ(record->header.vendor_id, 77U);
    {
        MeasurementBarometer owner(record, true);  // released here; a leak check sees it otherwise
        EXPECT_EQ(owner.get_message_type(), ULVO_MEASUREMENT_BAROMETER);
    }
    // A null record with ownership set is accepted at construction; the error comes only from a
    // later access, and it names the class.
    MeasurementBarometer empty(nullptr, true);
    EXPECT_EQ(empty.get_ulvo_c(), nullptr);
    expect_null_error([&] { empty.get_pressure(); }, "MeasurementBarometer");
}

// Move construction hands over the record pointer itself. The base TypeHeader view then points at
// the header embedded in that same record, not at a separate header.
TEST(Objects, MovedFromObjectHoldsNothing)
{
    MeasurementImu source = imu();
    Ulvo23MeasurementImu* record = source.get_ulvo_c();
    MeasurementImu target(std::move(source));
    EXPECT_EQ(target.get_ulvo_c(), record);
    EXPECT_EQ(static_cast<TypeHeader&>(target).get_ulvo_c(), &record->header);
    EXPECT_EQ(source.get_ulvo_c(), nullptr);
    EXPECT_EQ(static_cast<TypeHeader&>(source).get_ulvo_c(), nullptr);
    // Getters, setters, inherited header accessors and counts all refuse the emptied source alike.
    expect_null_error([&] { source.get_meas_accel(); }, "MeasurementImu");
    expect_null_error([&] { source.set_imu_type(ULVO_MEASUREMENT_IMU_IMU_TYPE_INTEGRATED); }, "MeasurementImu");
    expect_null_error([&] { source.get_message_type(); }, "MeasurementImu");
    expect_null_error([&] { source.get_num_integrity(); }, "MeasurementImu");
    expect_null_error([&] { MeasurementImu copy(source); }, "MeasurementImu");
    // Copying an emptied message into a plain TypeHeader still names MeasurementImu, the object's
    // own class, in the error.
    expect_null_error([&] { TypeHeader copy(source); }, "MeasurementImu");

    // Move assignment drops the target's previous record (the sanitizer run sees any leak) and
    // takes the source's, whose accel values stay intact.
    MeasurementImu assigned = imu();
    assigned = std::move(target);
    EXPECT_EQ(assigned.get_ulvo_c(), record);
    EXPECT_EQ(target.get_ulvo_c(), nullptr);
    EXPECT_EQ(values(assigned.get_meas_accel()), (std::vector<double>{1.0, 2.0, 3.0}));
}

// Copy and move self-assignment must keep the same record; the base header view must still point
// at the embedded header afterwards, and the integrity list must stay readable.
TEST(Objects, SelfAssignmentChangesNothing)
{
    MeasurementImu m = imu();
    Ulvo23MeasurementImu* record = m.get_ulvo_c();
    MeasurementImu& alias = m;
    m = alias;
    EXPECT_EQ(m.get_ulvo_c(), record);
    m = std::move(alias);
    EXPECT_EQ(m.get_ulvo_c(), record);
    EXPECT_EQ(static_cast<TypeHeader&>(m).get_ulvo_c(), &record->header);
    EXPECT_EQ(m.get_num_integrity(), 2);
}

// A copy gets its own record, and its header view points into that new record rather than into the
// source's.
TEST(Objects, CopiesOwnIndependentRecords)
{
    MeasurementImu m = imu();
    MeasurementImu copy(m);
    EXPECT_NE(copy.get_ulvo_c(), m.get_ulvo_c());
    EXPECT_EQ(static_cast<TypeHeader&>(copy).get_ulvo_c(), &copy.get_ulvo_c()->header);
    // Changing gyro and device id on the copy leaves the source at {4, 5, 6} and 2, so no storage
    // is shared.
    copy.set_meas_gyro(xt::pyarray<double>(xt::xarray<double>{7.0, 8.0, 9.0}));
    copy.set_device_id(42);
    EXPECT_EQ(values(m.get_meas_gyro()), (std::vector<double>{4.0, 5.0, 6.0}));
    EXPECT_EQ(m.get_device_id(), 2U);

    MeasurementImu assigned = imu();
    // Copy assignment also builds a separate record, carrying the copy's device id of 42.
    assigned = copy;
    EXPECT_NE(assigned.get_ulvo_c(), copy.get_ulvo_c());
    EXPECT_EQ(assigned.get_device_id(), 42U);
    EXPECT_EQ(static_cast<TypeHeader&>(assigned).get_ulvo_c(), &assigned.get_ulvo_c()->header);
}

// A TypeHeader copied out of a message holds a standalone header record, so later changes to the
// message don't reach it.
TEST(Objects, HeaderCopiedFromAMessageIsStandalone)
{
    MeasurementImu m = imu();
    TypeHeader copy(m);
    EXPECT_NE(copy.get_ulvo_c(), &m.get_ulvo_c()->header);
    EXPECT_EQ(copy.get_message_type(), ULVO_MEASUREMENT_IMU);
    EXPECT_EQ(copy.get_sequence_id(), 4);
    // The message's sequence id changes to 9 while the standalone copy keeps 4.
    m.set_sequence_id(9);
    EXPECT_EQ(copy.get_sequence_id(), 4);

    // The message-type setter writes the header embedded in the message's record, as the raw field
    // and get_header both show.
    m.set_message_type(ULVO_MEASUREMENT_SPEED);
    EXPECT_EQ(m.get_ulvo_c()->header.message_type, ULVO_MEASUREMENT_SPEED);
    EXPECT_EQ(m.get_header().get_message_type(), ULVO_MEASUREMENT_SPEED);

    TypeHeader& base = m;  // virtual dispatch to the message's own header
    base.set_context_id(11);
    EXPECT_EQ(m.get_header().get_context_id(), 11U);

    m.set_header(m);  // its own header, read where it stands
    EXPECT_EQ(m.get_header().get_context_id(), 11U);
    EXPECT_EQ(m.get_header().get_message_type(), ULVO_MEASUREMENT_SPEED);
}

// Resetting to null releases the owned record and clears both the message pointer and the base
// header pointer.
TEST(Objects, ResetToNullReleasesTheRecord)
{
    MeasurementImu m = imu();
    m.reset_ulvo_c(nullptr, false);
    EXPECT_EQ(m.get_ulvo_c(), nullptr);
    EXPECT_EQ(static_cast<TypeHeader&>(m).get_ulvo_c(), nullptr);
    expect_null_error([&] { m.get_integrity(); }, "MeasurementImu");

    // Re-adopting the record it already owns keeps it alive.
    MeasurementImu again = imu();
    again.reset_ulvo_c(again.get_ulvo_c(), true);
    EXPECT_EQ(again.get_num_integrity(), 2);
}

TEST(Objects, DestructionThroughTheBaseReleasesOnce)
{
    // Deleting through a TypeHeader pointer has to reach the MeasurementImu destructor, which
    // releases the whole record once.
    std::unique_ptr<TypeHeader> message = std::make_unique<MeasurementImu>(imu());
    EXPECT_EQ(message->get_message_type(), ULVO_MEASUREMENT_IMU);
    message.reset();  // a double release or a leak shows under the sanitizers
}

// Each constructor or setter checks its object arguments for a missing record before it builds or
// changes anything, and the error names the argument's class.
TEST(Objects, ArgumentsHoldingNoRecordAreRefusedFirst)
{
    TypeHeader moved = header();
    TypeHeader empty_header(std::move(moved));
    expect_null_error(
        [&] {
            MeasurementSpeed(std::move(moved), TypeTimestamp(0), ULVO_MEASUREMENT_SPEED_REFERENCE_TAS, 1.0, 0.1,
                             ULVO_MEASUREMENT_SPEED_ERROR_MODEL_NONE, xt::pyarray<double>(), integrity(0));
        },
        "TypeHeader");

    std::vector<TypeIntegrity> entries = integrity(3);
    // Moving out the middle entry leaves an empty object inside an otherwise valid list.
    TypeIntegrity taken(std::move(entries[1]));
    expect_null_error(
        [&] {
            MeasurementSpeed(header(), TypeTimestamp(0), ULVO_MEASUREMENT_SPEED_REFERENCE_TAS, 1.0, 0.1,
                             ULVO_MEASUREMENT_SPEED_ERROR_MODEL_NONE, xt::pyarray<double>(), entries);
        },
        "TypeIntegrity");

    MeasurementImu m = imu();
    // The refused list leaves the message's previous 2 entries in place, so the check runs before
    // the old list is released.
    expect_null_error([&] { m.set_integrity(entries); }, "TypeIntegrity");
    EXPECT_EQ(m.get_num_integrity(), 2);
    TypeTimestamp time(1);
    TypeTimestamp gone(std::move(time));
    // A moved-from timestamp is refused and the message keeps time 5.
    expect_null_error([&] { m.set_time_of_validity(std::move(time)); }, "TypeTimestamp");
    EXPECT_EQ(m.get_time_of_validity().get_elapsed_nsec(), 5);

    // A message object given as the header is refused as what it is.
    MeasurementImu message = imu();
    // The moved-from message is then passed where a header is expected; the error names
    // MeasurementImu, not TypeHeader.
    MeasurementImu taker(std::move(message));
    expect_null_error(
        [&] {
            MeasurementSpeed(message, TypeTimestamp(0), ULVO_MEASUREMENT_SPEED_REFERENCE_TAS, 1.0, 0.1,
                             ULVO_MEASUREMENT_SPEED_ERROR_MODEL_NONE, xt::pyarray<double>(), integrity(0));
        },
        "MeasurementImu");
    expect_null_error([&] { m.set_header(message); }, "MeasurementImu");
    // set_header refused the empty message, so the sequence id is still 4.
    EXPECT_EQ(m.get_header().get_sequence_id(), 4);
}

// Shape and length checks throw before any change, so each refused call leaves the previous array
// and count.
TEST(Objects, WrongShapesAndOverlongArraysChangeNothing)
{
    // The single-number initializers are shapes: a quaternion of 4, a 6 by 6 covariance and 2
    // error model parameters.
    MeasurementPositionAttitude m(header(ULVO_MEASUREMENT_POSITION_ATTITUDE), TypeTimestamp(0),
                                  ULVO_MEASUREMENT_POSITION_ATTITUDE_REFERENCE_FRAME_ECI, 1.0, 2.0, 3.0,
                                  xt::pyarray<double>({4}), xt::pyarray<double>({6, 6}),
                                  ULVO_MEASUREMENT_POSITION_ATTITUDE_ERROR_MODEL_NONE, xt::pyarray<double>({2}),
                                  integrity(1));
    try {
        m.set_covariance(xt::pyarray<double>({3, 3}));
        ADD_FAILURE() << "a 3 by 3 covariance was taken";
    } catch (const std::invalid_argument& error) {
        // The message names class and field and gives the required shape and the given shape.
        EXPECT_EQ(std::string(error.what()),
                  "MeasurementPositionAttitude.covariance takes an array of shape {6, 6}, not {3, 3}");
    }
    // A 2 by 2 quaternion holds 4 elements yet is refused, so the shape is checked, not just the
    // element count.
    EXPECT_THROW(m.set_quaternion(xt::pyarray<double>({2, 2})), std::invalid_argument);
    // The parameter count limit lies between 65535 and 65536: 65536 throws length_error and the
    // count stays 2, while 65535 is taken.
    EXPECT_THROW(m.set_error_model_params(xt::pyarray<double>({65536})), std::length_error);
    EXPECT_EQ(m.get_num_error_model_params(), 2);
    m.set_error_model_params(xt::pyarray<double>({65535}));
    EXPECT_EQ(m.get_num_error_model_params(), 65535);
    // 256 integrity entries are refused with length_error, and the single entry stays.
    EXPECT_THROW(m.set_integrity(integrity(256)), std::length_error);
    EXPECT_EQ(m.get_num_integrity(), 1);
    // A flat covariance of 36 elements equals 6 times 6 in size but is refused for its shape.
    EXPECT_THROW(MeasurementPositionAttitude(header(), TypeTimestamp(0),
                                             ULVO_MEASUREMENT_POSITION_ATTITUDE_REFERENCE_FRAME_ECI, 1.0, 2.0, 3.0,
                                             xt::pyarray<double>({4}), xt::pyarray<double>({36}),
                                             ULVO_MEASUREMENT_POSITION_ATTITUDE_ERROR_MODEL_NONE,
                                             xt::pyarray<double>(), integrity(0)),
                 std::invalid_argument);
}

// The record claims 20 image bytes, 3 model coefficients and 2 integrity entries, all with null
// storage.
TEST(Objects, CountWithoutStorageReadsEmptyAndCopiesAsEmpty)
{
    const Ulvo23TypeHeader h = {ULVO_MEASUREMENT_IMAGE, 0, 0, 0, 0};
    const Ulvo23TypeTimestamp t = {0};
    MeasurementImage image(
        ulvo23_measurement_image_new(&h, &t, 4, 5, false, ULVO_MEASUREMENT_IMAGE_IMAGE_TYPE_RAW_GRAY8, 20, nullptr,
                                     ULVO_MEASUREMENT_IMAGE_CAMERA_MODEL_ULVO_LINEAR_MODEL, 3, nullptr, 2, nullptr),
        true);
    // The length field reads back as stored even though no bytes exist.
    EXPECT_EQ(image.get_image_data_length(), 20U);
    // Getters read null storage as empty, and the coefficients come back with shape {0}.
    EXPECT_EQ(image.get_image_data().size(), 0U);
    EXPECT_EQ(image.get_model_coefficients().shape(), (std::vector<std::size_t>{0}));
    EXPECT_TRUE(image.get_integrity().empty());
    // The copy holds counts of 0 rather than the claimed 20, 3 and 2.
    MeasurementImage copy(image);
    EXPECT_EQ(copy.get_image_data_length(), 0U);
    EXPECT_EQ(copy.get_num_model_coefficients(), 0);
    EXPECT_EQ(copy.get_num_integrity(), 0);
}

TEST(Objects, MetadataHeaderStrings)
{
    TypeMetadataheader info(header(ULVO_METADATA_IMU), "abc", 0.01, 1, 2);
    EXPECT_EQ(info.get_sensor_description(), "abc");
    // An embedded NUL ends the stored description, so only "de" is kept.
    info.set_sensor_description(std::string("de\0f", 4));
    EXPECT_EQ(info.get_sensor_description(), "de");
    // The copy keeps its own description, so renaming the source leaves "de".
    TypeMetadataheader copy(info);
    info.set_sensor_description("changed");
    EXPECT_EQ(copy.get_sensor_description(), "de");
    EXPECT_EQ(copy.get_header().get_message_type(), ULVO_METADATA_IMU);

    // A raw record whose description pointer is null, borrowed.
    Ulvo23TypeMetadataheader raw = {{ULVO_UNDEFINED, 0, 0, 0, 0}, nullptr, 0.0, 0, 0};
    TypeMetadataheader borrowed(&raw, false);
    // Reading a null description throws std::logic_error or a type derived from it, rather than
    // building a string from null.
    EXPECT_THROW(borrowed.get_sensor_description(), std::logic_error);
}

}  // namespace
