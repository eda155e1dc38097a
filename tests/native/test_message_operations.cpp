// The message-level operations of the object library: messages held through
// std::shared_ptr<TypeHeader> handles, turned from raw records into objects
// of their class, timed and copied through their message type.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "message_classes.hpp"
#include "support/bare_message.hpp"
#include "support/direction_messages.hpp"
#include "support/object_checks.hpp"
#include "support/python_interpreter.hpp"
#include "ulvo23/ulvo23.h"
#include "ulvo23_xtensor/ulvo23_xtensor.hpp"

namespace {

using namespace ulvo23_xtensor;
using ulvo23_tests::bare_message;
using ulvo23_tests::header_of;
using ulvo23_tests::Messages;
using ulvo23_tests::MessageNames;

// The tests compare what ulvo23_tests::thrown gives back for std::invalid_argument with the exact
// message text, so any change to a message string in the library must be matched here.
template <class Call>
std::string invalid_argument(Call&& call)
{
    return ulvo23_tests::thrown<std::invalid_argument>(std::forward<Call>(call));
}

// Same for std::runtime_error, the type used in these tests for objects that hold no record.
template <class Call>
std::string runtime_error(Call&& call)
{
    return ulvo23_tests::thrown<std::runtime_error>(std::forward<Call>(call));
}

// What a deleter has seen.
struct DeleterLog {
    // Counted on every call, so a test can tell whether the deleter ran zero times or exactly
    // once.
    int calls = 0;
    // The last pointer passed in, compared with the handle's object to show the deleter received
    // that object.
    TypeHeader* object = nullptr;
};

// Records its calls; deletes its argument when `deletes`.
std::function<void(TypeHeader*)> logging_deleter(DeleterLog& log, bool deletes)
{
    // log is captured by reference, so the DeleterLog must outlive every handle holding this
    // deleter; each test declares it before its handles.
    return [&log, deletes](TypeHeader* object) {
        ++log.calls;
        log.object = object;
        if (deletes) {
            // Every call in this file passes true, so the object is destroyed here.
            delete object;
        }
    };
}

// A plain deleter for tests that only need the object destroyed on release, with no log of the
// call.
void delete_object(TypeHeader* object)
{
    delete object;
}

// Casts any 32-bit value to the message type unchecked, so types outside the enum and negative
// ones can be built; the remaining four header values are fixed.
std::shared_ptr<TypeHeader> header_object(std::int32_t type)
{
    return std::make_shared<TypeHeader>(static_cast<Ulvo23MessageType>(type), 1u, 2ull, 3u, 4);
}

// ---- every message whose record exists ---------------------------------------------------------

template <class M>
class EveryMessageClass : public testing::Test {};
// Each typed test runs once per message in Messages, with the case names given by MessageNames.
TYPED_TEST_SUITE(EveryMessageClass, Messages, MessageNames);

// Owner false: the object works on the caller's record itself; the last
// handle calls the deleter once with the object, and the record stays the
// caller's.
TYPED_TEST(EveryMessageClass, ConvertMessageBorrowsTheCallersRecord)
{
    using M = TypeParam;
    using Class = typename M::class_type;
    // A negative time, so any loss of sign between record and object shows up in the checks below.
    auto* record = bare_message<M>(-1500000000);
    DeleterLog log;

    // With owner false the object wraps this record without taking ownership of it.
    std::shared_ptr<TypeHeader> handle = convert_message(header_of(record), false, logging_deleter(log, true));
    ASSERT_TRUE(handle);
    // convert_message picks the concrete class from the record's message type, so the dynamic type
    // must be M's class, not TypeHeader.
    EXPECT_EQ(typeid(*handle), typeid(Class));
    // The object points at the caller's record itself, not at a copy.
    EXPECT_EQ(dynamic_cast<Class&>(*handle).get_ulvo_c(), record);
    EXPECT_EQ(handle->get_message_type(), M::message_type);
    EXPECT_TRUE(is_core_message(handle));

    EXPECT_EQ(get_time(handle).get_elapsed_nsec(), -1500000000);
    // -2500000001 lies outside the 32-bit range, so the full 64-bit count must reach the record.
    set_time(handle, TypeTimestamp(-2500000001));
    EXPECT_EQ(record->time_of_validity.elapsed_nsec, -2500000001);
    // A write made directly to the record is seen by the next get_time, so get_time reads the
    // record each time rather than a cached value.
    record->time_of_validity.elapsed_nsec = 42;
    TypeTimestamp time = get_time(handle);
    EXPECT_EQ(time.get_elapsed_nsec(), 42);
    // The returned timestamp has storage of its own: changing it leaves the record at 42.
    time.set_elapsed_nsec(43);
    EXPECT_EQ(record->time_of_validity.elapsed_nsec, 42);

    // Two handles share one control block; dropping the first must not call the deleter.
    std::shared_ptr<TypeHeader> second = handle;
    TypeHeader* const object = handle.get();
    handle.reset();
    EXPECT_EQ(log.calls, 0);
    second.reset();
    EXPECT_EQ(log.calls, 1);
    EXPECT_EQ(log.object, object);

    // Deleting the borrowing object left the record intact, so it is still the caller's to free.
    EXPECT_EQ(record->time_of_validity.elapsed_nsec, 42);
    ulvo23_free(header_of(record));
}

// Owner true and a deleter that deletes: the last handle releases the record
// (a leak, or a second release, fails the sanitizer run).
TYPED_TEST(EveryMessageClass, ConvertMessageWithOwnerReleasesTheRecord)
{
    using M = TypeParam;
    auto* record = bare_message<M>(7);
    DeleterLog log;
    // With owner true, the deleter's delete of the object also frees the record, which is why no
    // ulvo23_free follows.
    std::shared_ptr<TypeHeader> handle = convert_message(header_of(record), true, logging_deleter(log, true));
    EXPECT_EQ(get_time(handle).get_elapsed_nsec(), 7);
    handle.reset();
    EXPECT_EQ(log.calls, 1);
}

// A copy is a new object of the same class owning a record of its own.
TYPED_TEST(EveryMessageClass, CopyMessageOwnsItsOwnRecord)
{
    using M = TypeParam;
    using Class = typename M::class_type;
    auto* record = bare_message<M>(-1500000000);
    DeleterLog log;
    std::shared_ptr<TypeHeader> handle = convert_message(header_of(record), false, logging_deleter(log, true));

    // copy_message builds a fresh object of the same class rather than sharing the source's
    // record.
    std::shared_ptr<TypeHeader> copy = copy_message(handle);
    ASSERT_TRUE(copy);
    EXPECT_EQ(typeid(*copy), typeid(Class));
    EXPECT_NE(dynamic_cast<Class&>(*copy).get_ulvo_c(), record);
    EXPECT_EQ(copy->get_message_type(), M::message_type);
    EXPECT_EQ(get_time(copy).get_elapsed_nsec(), -1500000000);
    set_time(copy, TypeTimestamp(5));
    // Setting the copy's time must leave the source record at its original value.
    EXPECT_EQ(record->time_of_validity.elapsed_nsec, -1500000000);
    copy.reset();
    // Releasing the copy does not call the deleter given to convert_message; the copy's handle
    // disposes of it another way.
    EXPECT_EQ(log.calls, 0);

    handle.reset();
    // Releasing the borrowing handle still leaves the caller's record unchanged.
    EXPECT_EQ(record->time_of_validity.elapsed_nsec, -1500000000);
    ulvo23_free(header_of(record));
}

// ---- is_core_message and convert_time ---------------------------------------------------------

TEST(IsCoreMessage, ComparesTheTypeSigned)
{
    // 49 is core and 50 is not, and -1 and INT32_MIN are core: the type is compared as a signed
    // value below 50.
    const struct {
        std::int32_t type;
        bool core;
    } cases[] = {{0, true}, {1, true}, {49, true}, {50, false}, {8192, false}, {65535, false},
                 {-1, true}, {std::numeric_limits<std::int32_t>::min(), true}};
    for (const auto& c : cases) {
        EXPECT_EQ(is_core_message(header_object(c.type)), c.core) << c.type;
    }
    // A null handle is refused with invalid_argument instead of being dereferenced.
    EXPECT_EQ(invalid_argument([] { is_core_message(nullptr); }), "is_core_message received a nullptr");
}

TEST(ConvertTime, KeepsTheFullSignedCount)
{
    // Both int64 extremes must survive the round trip from record to object and back with no
    // narrowing.
    for (std::int64_t count : {INT64_C(0), INT64_C(-1500000000), INT64_C(1), std::numeric_limits<std::int64_t>::min(),
                               std::numeric_limits<std::int64_t>::max()}) {
        const Ulvo23TypeTimestamp record{count};
        const TypeTimestamp object = convert_time(record);
        EXPECT_EQ(object.get_elapsed_nsec(), count);
        // The object holds its own copy of the record, not the address of the caller's.
        EXPECT_NE(object.get_ulvo_c(), &record);
        // Converting back gives a plain record by value carrying the same count.
        EXPECT_EQ(convert_time(object).elapsed_nsec, count);
    }
    // An object that holds no record; converting it throws the class's null-record error.
    const TypeTimestamp empty(nullptr, false);
    EXPECT_EQ(runtime_error([&] { convert_time(empty); }), "TypeTimestamp is holding a null pointer to ULVO-C data!");
}

// ---- failures --------------------------------------------------------------------------------

TEST(ConvertMessage, RefusesWhatItCannotWrap)
{
    DeleterLog log;
    EXPECT_EQ(invalid_argument([&] { convert_message(nullptr, true, logging_deleter(log, true)); }),
              "convert_message received a nullptr");
    // When both the header and the deleter are missing, the null header is the error reported, so
    // that check comes first.
    EXPECT_EQ(invalid_argument([] { convert_message(nullptr, true, nullptr); }), "convert_message received a nullptr");

    // Types 0 and 0x80000000 are refused here even though is_core_message reports both as core
    // (the latter as INT32_MIN).
    for (std::uint32_t type : {0u, 50u, 8192u, 0x80000000u}) {
        Ulvo23TypeHeader* header = ulvo23_type_header_new(ULVO_UNDEFINED, 1, 2, 3, 4);
        // memcpy stores the 32-bit pattern into the enum field without an enum conversion.
        std::memcpy(&header->message_type, &type, sizeof type);
        EXPECT_EQ(invalid_argument([&] { convert_message(header, true, logging_deleter(log, true)); }),
                  "convert_message called on a non-ULVO-core message")
            << type;
        // The type check also comes before the empty-deleter check.
        EXPECT_EQ(invalid_argument([&] { convert_message(header, true, nullptr); }),
                  "convert_message called on a non-ULVO-core message")
            << type;
        // A refused header is neither changed nor taken over.
        EXPECT_EQ(header->vendor_id, 1u);
        ulvo23_type_header_free(header);  // still the caller's
    }
    // No refusal calls the deleter.
    EXPECT_EQ(log.calls, 0);
}

// An empty deleter would end the program at the last release: refused before
// anything is allocated (a leaked object fails the sanitizer run).
TEST(ConvertMessage, RefusesAnEmptyDeleter)
{
    // A valid core record, so the deleter alone is the reason for each refusal below.
    const Ulvo23TypeHeader header{ULVO_MEASUREMENT_IMU, 0, 0, 0, 0};
    const Ulvo23TypeTimestamp time{5};
    Ulvo23MeasurementImu* record =
        ulvo23_measurement_imu_new(&header, &time, ULVO_MEASUREMENT_IMU_IMU_TYPE_SAMPLED, nullptr, nullptr, 0, nullptr);
    // nullptr converts to an empty std::function, and it is caught just like a default-constructed
    // one.
    EXPECT_EQ(invalid_argument([&] { convert_message(header_of(record), true, nullptr); }),
              "convert_message received an empty deleter");
    EXPECT_EQ(invalid_argument([&] { convert_message(header_of(record), true, std::function<void(TypeHeader*)>()); }),
              "convert_message received an empty deleter");
    // The record is untouched and still the caller's, so it is freed here.
    EXPECT_EQ(record->time_of_validity.elapsed_nsec, 5);
    ulvo23_measurement_imu_free(record);
}

std::shared_ptr<TypeHeader> imu_object(std::int64_t elapsed_nsec)
{
    // Three integrity entries that are all the same; the object is built from values and owns its
    // record.
    const std::vector<TypeIntegrity> integrity(3, TypeIntegrity(ULVO_TYPE_INTEGRITY_INTEGRITY_METHOD_RESERVED, 0.5));
    return std::make_shared<MeasurementImu>(
        TypeHeader(ULVO_MEASUREMENT_IMU, 1, 2, 3, 4), TypeTimestamp(elapsed_nsec), ULVO_MEASUREMENT_IMU_IMU_TYPE_SAMPLED,
        xt::pyarray<double>(xt::xarray<double>{1.0, 2.0, 3.0}), xt::pyarray<double>(xt::xarray<double>{4.0, 5.0, 6.0}),
        integrity);
}

// get_time, set_time and copy_message on handles they cannot serve: empty, a
// non-core type, and an object whose class is not the class of its type.
TEST(MessageOperations, RefuseHandlesTheyCannotServe)
{
    std::shared_ptr<TypeHeader> retyped_imu = imu_object(5);
    // Retyping the IMU object as a velocity message leaves its class at odds with its type.
    retyped_imu->set_message_type(ULVO_MEASUREMENT_VELOCITY);

    // Each case pairs a handle with the exact texts get_time and set_time must throw.
    const struct {
        const char* what;
        std::shared_ptr<TypeHeader> message;
        const char* get_time_error;
        const char* set_time_error;
    } cases[] = {
        {"empty", nullptr, "get_time received a nullptr", "set_time received a nullptr"},
        {"header of type 0", header_object(0), "get_time called on a non-ULVO-core message",
         "set_time called on a non-ULVO-core message"},
        {"header of type 8192", header_object(8192), "get_time called on a non-ULVO-core message",
         "set_time called on a non-ULVO-core message"},
        {"header of a core type", header_object(ULVO_MEASUREMENT_IMU),
         "get_time called on a message whose class does not match its message type",
         "set_time called on a message whose class does not match its message type"},
        {"message typed as another class", retyped_imu,
         "get_time called on a message whose class does not match its message type",
         "set_time called on a message whose class does not match its message type"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(invalid_argument([&] { get_time(c.message); }), c.get_time_error);
        EXPECT_EQ(invalid_argument([&] { set_time(c.message, TypeTimestamp(9)); }), c.set_time_error);
        // copy_message reports these handles by returning nullptr rather than by throwing.
        EXPECT_EQ(copy_message(c.message), nullptr);
    }
    // The refused set_time calls left the IMU's time at 5.
    EXPECT_EQ(dynamic_cast<MeasurementImu&>(*retyped_imu).get_time_of_validity().get_elapsed_nsec(), 5);
}

// The null-pointer errors: of the message's class from get_message_type, and
// of the timestamp, which leaves the message unchanged.
TEST(MessageOperations, ReportObjectsThatHoldNoRecord)
{
    const std::string speed_error = "MeasurementSpeed is holding a null pointer to ULVO-C data!";
    std::shared_ptr<TypeHeader> empty = std::make_shared<MeasurementSpeed>(nullptr, false);
    // All four functions throw the class's null-record error, not their own nullptr or mismatch
    // error.
    EXPECT_EQ(runtime_error([&] { is_core_message(empty); }), speed_error);
    EXPECT_EQ(runtime_error([&] { get_time(empty); }), speed_error);
    EXPECT_EQ(runtime_error([&] { set_time(empty, TypeTimestamp(1)); }), speed_error);
    EXPECT_EQ(runtime_error([&] { copy_message(empty); }), speed_error);

    std::shared_ptr<TypeHeader> imu = imu_object(5);
    // A timestamp without a record is refused, and the message keeps time 5.
    EXPECT_EQ(runtime_error([&] { set_time(imu, TypeTimestamp(nullptr, false)); }),
              "TypeTimestamp is holding a null pointer to ULVO-C data!");
    EXPECT_EQ(get_time(imu).get_elapsed_nsec(), 5);
}

// ---- copies through the getters -------------------------------------------------------------------

// Lists whose elements own storage of their own: the copy's are its own.
TEST(CopyMessage, DirectionsOfTheCopyAreIndependent)
{
    // Owner true with delete_object, so the handle frees the record.
    std::shared_ptr<TypeHeader> source =
        convert_message(header_of(ulvo23_tests::directions_message(3, 5)), true, &delete_object);
    std::shared_ptr<TypeHeader> copy = copy_message(source);
    ASSERT_TRUE(copy);
    auto& source_directions = dynamic_cast<MeasurementDirection2DToPoints&>(*source);
    auto& copy_directions = dynamic_cast<MeasurementDirection2DToPoints&>(*copy);
    EXPECT_NE(copy_directions.get_ulvo_c(), source_directions.get_ulvo_c());
    EXPECT_EQ(copy_directions.get_obs().size(), 3u);
    // Emptying the copy's list must leave the source's three elements and their nested arrays
    // intact.
    copy_directions.set_obs({});
    EXPECT_EQ(source_directions.get_obs().size(), 3u);
    // The source's nested covariance is still readable after the copy's list was cleared.
    EXPECT_EQ(source_directions.get_ulvo_c()->obs[2].remote_point.position_covariance[3], 1.0);
}

// A counted list without storage reads as empty, so a copy built through the
// getters is empty with count 0; the record's own _copy keeps the count.
TEST(CopyMessage, ReadsACountWithoutStorageAsEmpty)
{
    const Ulvo23TypeHeader header{ULVO_MEASUREMENT_IMU, 0, 0, 0, 0};
    const Ulvo23TypeTimestamp time{5};
    // A count of 2 with a null integrity pointer.
    Ulvo23MeasurementImu* record =
        ulvo23_measurement_imu_new(&header, &time, ULVO_MEASUREMENT_IMU_IMU_TYPE_SAMPLED, nullptr, nullptr, 2, nullptr);
    // The source handle owns this record and frees it.
    std::shared_ptr<TypeHeader> source = convert_message(header_of(record), true, &delete_object);

    std::shared_ptr<TypeHeader> copy = copy_message(source);
    ASSERT_TRUE(copy);
    // The getters read a count without storage as empty, so a copy built through them has count 0.
    EXPECT_EQ(dynamic_cast<MeasurementImu&>(*copy).get_ulvo_c()->num_integrity, 0);

    // The record-level copy keeps the stored count of 2.
    Ulvo23TypeHeader* record_copy = ulvo23_copy_message(header_of(record));
    EXPECT_EQ(reinterpret_cast<Ulvo23MeasurementImu*>(record_copy)->num_integrity, 2);
    ulvo23_free(record_copy);
}

}  // namespace
