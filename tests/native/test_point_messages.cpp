// Measurements to remote points: the two time differences of arrival, delta
// range, range rate and range to a point, and the lists of directions to
// points. Their C layout, the deep ownership of embedded remote points and of
// list elements that own storage themselves, and what the classes do with a
// list element's image feature stored while its flag is clear. The sanitizer
// run checks that every piece is released exactly once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <xtensor/xarray.hpp>

#include "support/c_layout.hpp"
#include "support/object_checks.hpp"
#include "support/python_interpreter.hpp"
#include "support/record_values.hpp"
#include "ulvo23_xtensor/ulvo23_xtensor.hpp"

namespace {

using namespace ulvo23_xtensor;

// ---- C layout ------------------------------------------------------------------------------

RECORD_LAYOUT(Ulvo23MeasurementTdoa1Tx2Rx, LAYOUT_MESSAGE_HEAD,
              LAYOUT_FIELD(tx_position_and_covariance, Ulvo23TypeRemotePoint),
              LAYOUT_FIELD(rx1_position_and_covariance, Ulvo23TypeRemotePoint), LAYOUT_FIELD(obs, double),
              LAYOUT_FIELD(variance, double), LAYOUT_ERROR_MODEL, LAYOUT_INTEGRITY);
// Field order of the two-transmitter record, with the same shape as the one-transmitter record
// above but two transmitter points.
RECORD_LAYOUT(Ulvo23MeasurementTdoa2Tx1Rx, LAYOUT_MESSAGE_HEAD,
              LAYOUT_FIELD(tx1_position_and_covariance, Ulvo23TypeRemotePoint),
              LAYOUT_FIELD(tx2_position_and_covariance, Ulvo23TypeRemotePoint), LAYOUT_FIELD(obs, double),
              LAYOUT_FIELD(variance, double), LAYOUT_ERROR_MODEL, LAYOUT_INTEGRITY);
// Delta range carries an extra delta_t between obs and variance.
RECORD_LAYOUT(Ulvo23MeasurementDeltaRangeToPoint, LAYOUT_MESSAGE_HEAD,
              LAYOUT_FIELD(remote_point, Ulvo23TypeRemotePoint), LAYOUT_FIELD(obs, double),
              LAYOUT_FIELD(delta_t, double), LAYOUT_FIELD(variance, double), LAYOUT_ERROR_MODEL, LAYOUT_INTEGRITY);
RECORD_LAYOUT(Ulvo23MeasurementRangeRateToPoint, LAYOUT_MESSAGE_HEAD,
              LAYOUT_FIELD(remote_point, Ulvo23TypeRemotePoint), LAYOUT_FIELD(obs, double),
              LAYOUT_FIELD(variance, double), LAYOUT_ERROR_MODEL, LAYOUT_INTEGRITY);
RECORD_LAYOUT(Ulvo23MeasurementRangeToPoint, LAYOUT_MESSAGE_HEAD, LAYOUT_FIELD(remote_point, Ulvo23TypeRemotePoint),
              LAYOUT_FIELD(obs, double), LAYOUT_FIELD(variance, double), LAYOUT_ERROR_MODEL, LAYOUT_INTEGRITY);
// Direction lists hold a 16-bit count followed by a pointer to a contiguous array of element
// records.
RECORD_LAYOUT(Ulvo23MeasurementDirection2DToPoints, LAYOUT_MESSAGE_HEAD, LAYOUT_FIELD(num_obs, std::uint16_t),
              LAYOUT_FIELD(obs, Ulvo23TypeDirection2DToPoint*));
RECORD_LAYOUT(Ulvo23MeasurementDirection3DToPoints, LAYOUT_MESSAGE_HEAD, LAYOUT_FIELD(num_obs, std::uint16_t),
              LAYOUT_FIELD(obs, Ulvo23TypeDirection3DToPoint*));

// Each error model enum is 4 bytes wide and its NONE value is 0, so a zero-filled record reads as
// NONE.
static_assert(sizeof(Ulvo23MeasurementTdoa1Tx2RxErrorModel) == 4 && ULVO_MEASUREMENT_TDOA_1TX_2RX_ERROR_MODEL_NONE == 0);
static_assert(sizeof(Ulvo23MeasurementTdoa2Tx1RxErrorModel) == 4 && ULVO_MEASUREMENT_TDOA_2TX_1RX_ERROR_MODEL_NONE == 0);
static_assert(sizeof(Ulvo23MeasurementDeltaRangeToPointErrorModel) == 4 &&
              ULVO_MEASUREMENT_DELTA_RANGE_TO_POINT_ERROR_MODEL_NONE == 0);
static_assert(sizeof(Ulvo23MeasurementRangeRateToPointErrorModel) == 4 &&
              ULVO_MEASUREMENT_RANGE_RATE_TO_POINT_ERROR_MODEL_NONE == 0);
static_assert(sizeof(Ulvo23MeasurementRangeToPointErrorModel) == 4 &&
              ULVO_MEASUREMENT_RANGE_TO_POINT_ERROR_MODEL_NONE == 0);

// Pins the numeric values of the message types in this group, so a renumbering fails the build.
static_assert(ULVO_MEASUREMENT_TDOA_1TX_2RX == 14 && ULVO_MEASUREMENT_TDOA_2TX_1RX == 15 &&
              ULVO_MEASUREMENT_DELTA_RANGE_TO_POINT == 25 && ULVO_MEASUREMENT_DIRECTION_2D_TO_POINTS == 26 &&
              ULVO_MEASUREMENT_DIRECTION_3D_TO_POINTS == 27 && ULVO_MEASUREMENT_RANGE_RATE_TO_POINT == 38 &&
              ULVO_MEASUREMENT_RANGE_TO_POINT == 39);

// ---- records -------------------------------------------------------------------------------

using ulvo23_tests::covariance_3x3;
using ulvo23_tests::descriptor_bytes;
using ulvo23_tests::remote_point_record;
using ulvo23_tests::two_entries;

const Ulvo23TypeTimestamp time_5 = {5};
// Four values for a point with two position components, distinct from the 3 by 3 set so mixed-up
// buffers show.
const double covariance_2x2[4] = {-1, -2, -3, -4};
// Tests also pass parameters + 1 with a count of 2, which reads {1.5, 2.5}.
const double parameters[3] = {0.5, 1.5, 2.5};

Ulvo23TypeHeader header_of(Ulvo23MessageType type)
{
    return {type, 7, 8, 9, 10};
}

// True only when storage is non-null and its first count values match; null storage fails even for
// a count of 0.
bool holds(const double* storage, const double* expected, std::size_t count)
{
    return storage != nullptr && std::equal(expected, expected + count, storage);
}

// Remote points passed to _new are copied into the record with their own covariance buffers, so
// the caller may change or free them right after.
TEST(PointRecords, EmbeddedRemotePointsAreDeepCopies)
{
    Ulvo23TypeRemotePoint* tx = remote_point_record(1, 3, covariance_3x3);
    Ulvo23TypeRemotePoint* rx = remote_point_record(2, 2, covariance_2x2);
    const Ulvo23TypeHeader header = header_of(ULVO_MEASUREMENT_TDOA_1TX_2RX);
    // The error model 3 is not a named enumerator; the record keeps it as given.
    Ulvo23MeasurementTdoa1Tx2Rx* record = ulvo23_measurement_tdoa_1tx_2rx_new(
        &header, &time_5, tx, rx, 0.1, 0.2, static_cast<Ulvo23MeasurementTdoa1Tx2RxErrorModel>(3), 3, parameters, 2,
        two_entries);
    ASSERT_NE(record, nullptr);
    tx->position_covariance[0] = 99.0;  // the caller's point changed afterwards
    // The inputs are freed before any check, so every check below reads only the record's own
    // storage.
    ulvo23_type_remote_point_free(tx);
    ulvo23_type_remote_point_free(rx);

    EXPECT_EQ(record->header.message_type, ULVO_MEASUREMENT_TDOA_1TX_2RX);
    EXPECT_EQ(record->tx_position_and_covariance.id, 1U);
    EXPECT_EQ(record->tx_position_and_covariance.num_position_components, 3);
    // The record still holds the original first value, not the 99.0 written into the caller's
    // point.
    EXPECT_TRUE(holds(record->tx_position_and_covariance.position_covariance, covariance_3x3, 9));
    EXPECT_EQ(record->rx1_position_and_covariance.id, 2U);
    EXPECT_TRUE(holds(record->rx1_position_and_covariance.position_covariance, covariance_2x2, 4));
    EXPECT_EQ(record->error_model, 3);  // stored unchanged
    EXPECT_TRUE(holds(record->error_model_params, parameters, 3));
    ASSERT_EQ(record->num_integrity, 2);
    EXPECT_EQ(record->integrity[1].integrity_value, 0.25);

    // The copy duplicates embedded covariances, parameters and integrity again, and it outlives
    // the record it came from.
    Ulvo23MeasurementTdoa1Tx2Rx* copy = ulvo23_measurement_tdoa_1tx_2rx_copy(record);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->tx_position_and_covariance.position_covariance,
              record->tx_position_and_covariance.position_covariance);
    ulvo23_measurement_tdoa_1tx_2rx_free(record);
    EXPECT_TRUE(holds(copy->tx_position_and_covariance.position_covariance, covariance_3x3, 9));
    EXPECT_TRUE(holds(copy->rx1_position_and_covariance.position_covariance, covariance_2x2, 4));
    EXPECT_TRUE(holds(copy->error_model_params, parameters, 3));
    EXPECT_EQ(copy->integrity[0].integrity_value, 0.5);
    ulvo23_measurement_tdoa_1tx_2rx_free(copy);
}

TEST(PointRecords, CountsWithoutStorage)
{
    // A parameter count of 3 with a null pointer, and a header of type 0.
    Ulvo23TypeRemotePoint* point = remote_point_record(1, 3, nullptr);
    // A header of type ULVO_UNDEFINED is stored as given, not refused.
    const Ulvo23TypeHeader header = header_of(ULVO_UNDEFINED);
    // The integrity count of 0 wins over the non-null two_entries pointer, so no integrity storage
    // is made.
    Ulvo23MeasurementRangeToPoint* record = ulvo23_measurement_range_to_point_new(
        &header, &time_5, point, 1.0, 2.0, ULVO_MEASUREMENT_RANGE_TO_POINT_ERROR_MODEL_NONE, 3, nullptr, 0, two_entries);
    ulvo23_type_remote_point_free(point);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->header.message_type, ULVO_UNDEFINED);
    // A count with null storage is kept as given and not turned into an allocation.
    EXPECT_EQ(record->num_error_model_params, 3);
    EXPECT_EQ(record->error_model_params, nullptr);
    EXPECT_EQ(record->integrity, nullptr);
    // The record copy keeps each count and each null pointer, including those of the embedded
    // remote point.
    Ulvo23MeasurementRangeToPoint* copy = ulvo23_measurement_range_to_point_copy(record);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->num_error_model_params, 3);
    EXPECT_EQ(copy->error_model_params, nullptr);
    EXPECT_EQ(copy->remote_point.num_position_components, 3);
    EXPECT_EQ(copy->remote_point.position_covariance, nullptr);
    ulvo23_measurement_range_to_point_free(copy);
    ulvo23_measurement_range_to_point_free(record);

    // num_obs 2 with a null list: the count stays, nothing is stored.
    Ulvo23MeasurementDirection2DToPoints* counted =
        ulvo23_measurement_direction_2d_to_points_new(&header, &time_5, 2, nullptr);
    // num_obs 2 with a null list is kept as given, with no storage.
    ASSERT_NE(counted, nullptr);
    EXPECT_EQ(counted->num_obs, 2);
    EXPECT_EQ(counted->obs, nullptr);
    Ulvo23MeasurementDirection2DToPoints* counted_copy = ulvo23_measurement_direction_2d_to_points_copy(counted);
    ulvo23_measurement_direction_2d_to_points_free(counted);
    ASSERT_NE(counted_copy, nullptr);
    EXPECT_EQ(counted_copy->num_obs, 2);
    EXPECT_EQ(counted_copy->obs, nullptr);
    // The owning object takes counted_copy and releases it when it leaves scope.
    const MeasurementDirection2DToPoints owner(counted_copy, true);
    EXPECT_EQ(owner.get_num_obs(), 2);
    // get_obs builds elements only from stored ones, so a count of 2 with no storage gives an
    // empty vector.
    EXPECT_TRUE(owner.get_obs().empty());
    const MeasurementDirection2DToPoints copied(owner);  // built from what get_obs returns
    // The object copy is built from that empty vector, so its count drops from 2 to 0.
    EXPECT_EQ(copied.get_num_obs(), 0);

    // A list pointer with num_obs 0: no storage.
    Ulvo23TypeDirection3DToPoint element{};
    // A count of 0 makes no storage even though a list pointer is given.
    Ulvo23MeasurementDirection3DToPoints* empty =
        ulvo23_measurement_direction_3d_to_points_new(&header, &time_5, 0, &element);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->obs, nullptr);
    ulvo23_measurement_direction_3d_to_points_free(empty);
}

// Two directions that own everything a direction can own: a remote point
// with its covariance, parameters, an integrity list, and (the first, whose
// flag is set) an image feature with its descriptor.
struct OwningDirections {
    // Heap records built by the element _new function; the destructor frees them.
    Ulvo23TypeDirection2DToPoint* sources[2];
    Ulvo23TypeDirection2DToPoint elements[2];  // the records side by side, as _new takes them

    // Builds each direction from temporary points and a feature, then frees those at once, since
    // the element _new copies them.
    OwningDirections()
    {
        Ulvo23TypeRemotePoint* point_a = remote_point_record(1, 3, covariance_3x3);
        Ulvo23TypeRemotePoint* point_b = remote_point_record(2, 2, covariance_2x2);
        // The descriptor size of 5 is what expect_owning_directions checks on the first element.
        Ulvo23TypeImageFeature* feature = ulvo23_type_image_feature_new(0.5, 1.0, 2.0, 3, 4, 5, descriptor_bytes);
        sources[0] = ulvo23_type_direction_2d_to_point_new(point_a, ULVO_TYPE_DIRECTION_2D_TO_POINT_REFERENCE_SENSOR,
                                                           0.1, 0.01, true, feature,
                                                           ULVO_TYPE_DIRECTION_2D_TO_POINT_ERROR_MODEL_NONE, 3,
                                                           parameters, 2, two_entries);
        // The second has its flag clear and no feature, takes parameters + 1 with count 2 ({1.5,
        // 2.5}), and one integrity entry starting at two_entries + 1.
        sources[1] = ulvo23_type_direction_2d_to_point_new(point_b, ULVO_TYPE_DIRECTION_2D_TO_POINT_REFERENCE_NE_TO,
                                                           0.2, 0.02, false, nullptr,
                                                           ULVO_TYPE_DIRECTION_2D_TO_POINT_ERROR_MODEL_NONE, 2,
                                                           parameters + 1, 1, two_entries + 1);
        ulvo23_type_remote_point_free(point_a);
        ulvo23_type_remote_point_free(point_b);
        ulvo23_type_image_feature_free(feature);
        // Struct assignment copies the pointers, not the storage, so these elements alias the
        // sources' buffers and are valid only while the sources live.
        elements[0] = *sources[0];
        elements[1] = *sources[1];
    }
    // Frees only the sources; the aliased elements must not be freed a second time.
    ~OwningDirections()
    {
        ulvo23_type_direction_2d_to_point_free(sources[0]);
        ulvo23_type_direction_2d_to_point_free(sources[1]);
    }
};

// Everything the list of the two directions above holds, read from the record.
void expect_owning_directions(const Ulvo23MeasurementDirection2DToPoints* record)
{
    // A failed ASSERT returns only from this helper; the calling test then goes on to its next
    // statements.
    ASSERT_EQ(record->num_obs, 2);
    ASSERT_NE(record->obs, nullptr);
    const Ulvo23TypeDirection2DToPoint& first = record->obs[0];
    const Ulvo23TypeDirection2DToPoint& second = record->obs[1];
    EXPECT_EQ(first.remote_point.id, 1U);
    EXPECT_TRUE(holds(first.remote_point.position_covariance, covariance_3x3, 9));
    EXPECT_EQ(first.obs, 0.1);
    EXPECT_TRUE(first.has_observation_characteristics);
    ASSERT_EQ(first.observation_characteristics.descriptor_size, 5);
    ASSERT_NE(first.observation_characteristics.descriptor, nullptr);
    EXPECT_TRUE(std::equal(descriptor_bytes, descriptor_bytes + 5, first.observation_characteristics.descriptor));
    EXPECT_TRUE(holds(first.error_model_params, parameters, 3));
    ASSERT_EQ(first.num_integrity, 2);
    EXPECT_EQ(first.integrity[1].integrity_value, 0.25);

    EXPECT_EQ(second.remote_point.id, 2U);
    EXPECT_TRUE(holds(second.remote_point.position_covariance, covariance_2x2, 4));
    EXPECT_EQ(second.reference, ULVO_TYPE_DIRECTION_2D_TO_POINT_REFERENCE_NE_TO);
    EXPECT_FALSE(second.has_observation_characteristics);
    // No feature was given while the flag was clear, so the descriptor stays null.
    EXPECT_EQ(second.observation_characteristics.descriptor, nullptr);
    EXPECT_TRUE(holds(second.error_model_params, parameters + 1, 2));
    ASSERT_EQ(second.num_integrity, 1);
    // The second's only entry starts at two_entries + 1, which is why it reads the same value as
    // the first element's entry [1].
    EXPECT_EQ(second.integrity[0].integrity_value, 0.25);
}

// The list _new copies each element deeply, so the record stays whole after the sources and their
// buffers are freed.
TEST(PointRecords, DirectionListOwnsIndependentCopiesOfItsElements)
{
    const Ulvo23TypeHeader header = header_of(ULVO_MEASUREMENT_DIRECTION_2D_TO_POINTS);
    Ulvo23MeasurementDirection2DToPoints* record = nullptr;
    {
        const OwningDirections directions;
        record = ulvo23_measurement_direction_2d_to_points_new(&header, &time_5, 2, directions.elements);
        ASSERT_NE(record, nullptr);
        const Ulvo23TypeDirection2DToPoint& source = *directions.sources[0];
        // Every owned buffer in the record differs from the source's, proving deep copies rather
        // than the aliases the elements carry.
        EXPECT_NE(record->obs[0].remote_point.position_covariance, source.remote_point.position_covariance);
        EXPECT_NE(record->obs[0].observation_characteristics.descriptor,
                  source.observation_characteristics.descriptor);
        EXPECT_NE(record->obs[0].error_model_params, source.error_model_params);
        EXPECT_NE(record->obs[0].integrity, source.integrity);
    }  // the sources are released
    EXPECT_EQ(record->header.message_type, ULVO_MEASUREMENT_DIRECTION_2D_TO_POINTS);
    expect_owning_directions(record);

    // The record copy duplicates the element array and each element's own buffers again, so it
    // survives freeing the record.
    Ulvo23MeasurementDirection2DToPoints* copy = ulvo23_measurement_direction_2d_to_points_copy(record);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->obs, record->obs);
    EXPECT_NE(copy->obs[1].remote_point.position_covariance, record->obs[1].remote_point.position_covariance);
    EXPECT_NE(copy->obs[0].observation_characteristics.descriptor,
              record->obs[0].observation_characteristics.descriptor);
    ulvo23_measurement_direction_2d_to_points_free(record);
    expect_owning_directions(copy);
    ulvo23_measurement_direction_2d_to_points_free(copy);
}

// ---- classes -------------------------------------------------------------------------------

using ulvo23_tests::expect_null_error;
using ulvo23_tests::remote_point;

// An array of count bytes, each 7.
xt::pyarray<unsigned char> bytes(std::size_t count)
{
    return xt::pyarray<unsigned char>(xt::xarray<unsigned char>(std::vector<std::size_t>{count}, 7));
}

// The descriptor size marks which feature a later read comes from: 16 for those from direction,
// 32, 8 or 4 for those stored afterwards.
TypeImageFeature feature(std::size_t descriptor_size)
{
    return TypeImageFeature(0.5, 1.5, 2.5, 7, 8, bytes(descriptor_size));
}

// Always passes a 16-byte feature; the flag decides whether the element counts it as present.
TypeDirection2DToPoint direction(bool flag)
{
    return TypeDirection2DToPoint(remote_point(), ULVO_TYPE_DIRECTION_2D_TO_POINT_REFERENCE_SENSOR, 0.1, 0.2, flag,
                                  feature(16), ULVO_TYPE_DIRECTION_2D_TO_POINT_ERROR_MODEL_NONE,
                                  xt::pyarray<double>(xt::xarray<double>{1.0, 2.0}),
                                  {TypeIntegrity(ULVO_TYPE_INTEGRITY_INTEGRITY_METHOD_RESERVED, 0.5)});
}

TypeHeader header(Ulvo23MessageType type)
{
    return TypeHeader(type, 7, 8, 9, 10);
}

MeasurementDirection2DToPoints directions_message(std::vector<TypeDirection2DToPoint> obs)
{
    return MeasurementDirection2DToPoints(header(ULVO_MEASUREMENT_DIRECTION_2D_TO_POINTS), TypeTimestamp(5),
                                          std::move(obs));
}

// Stores a feature in a list element of the message while the element's flag
// is clear, through an object that borrows the element.
void store_unflagged_feature(MeasurementDirection2DToPoints& message, std::size_t index, std::size_t size)
{
    // The object borrows the list element in place, so its destructor leaves the element to the
    // message.
    TypeDirection2DToPoint element(&message.get_ulvo_c()->obs[index], false);
    // The flag is cleared first, so the setter stores the feature while the flag is clear.
    element.set_has_observation_characteristics(false);
    element.set_observation_characteristics(feature(size));
}

// A list element can hold an image feature stored while its flag is clear
// (written in place by native code through an object that borrows the
// element, or left there when the flag was cleared). The record's own
// _free_members leaves it alone; the message object releases it with the
// element, whether it releases the whole record or replaces the list, and no
// copy takes it. The leak checker of the sanitizer run sees any that is lost.
TEST(PointObjects, FeatureStoredWhileAnElementsFlagIsClear)
{
    // The first element starts with a 16-byte feature and its flag set, the second with its flag
    // clear.
    MeasurementDirection2DToPoints message = directions_message({direction(true), direction(false)});
    store_unflagged_feature(message, 0, 32);  // clears the flag of the first, whose feature stays
    store_unflagged_feature(message, 1, 8);
    for (const Ulvo23TypeDirection2DToPoint& element : {message.get_ulvo_c()->obs[0], message.get_ulvo_c()->obs[1]}) {
        EXPECT_FALSE(element.has_observation_characteristics);
        EXPECT_NE(element.observation_characteristics.descriptor, nullptr);
    }

    // Copies leave it out: the getter's elements, the object's copy and the record's.
    std::vector<TypeDirection2DToPoint> read = message.get_obs();
    ASSERT_EQ(read.size(), 2U);
    EXPECT_EQ(read[1].get_ulvo_c()->observation_characteristics.descriptor, nullptr);
    read[1].set_has_observation_characteristics(true);
    // Setting the flag on that copy then shows an empty feature of size 0, not the stored 8-byte
    // one.
    EXPECT_EQ(read[1].get_observation_characteristics().get_descriptor_size(), 0);
    // The object copy and the raw record copy both also leave the unflagged feature out.
    const MeasurementDirection2DToPoints copy(message);
    EXPECT_EQ(copy.get_ulvo_c()->obs[0].observation_characteristics.descriptor, nullptr);
    Ulvo23MeasurementDirection2DToPoints* record_copy = ulvo23_measurement_direction_2d_to_points_copy(message.get_ulvo_c());
    EXPECT_EQ(record_copy->obs[1].observation_characteristics.descriptor, nullptr);
    ulvo23_measurement_direction_2d_to_points_free(record_copy);

    // Setting the flag in place shows the stored feature.
    TypeDirection2DToPoint(&message.get_ulvo_c()->obs[1], false).set_has_observation_characteristics(true);
    EXPECT_EQ(message.get_obs()[1].get_observation_characteristics().get_descriptor_size(), 8);
    // The flag is cleared again, so the element returns to the unflagged state that the release
    // checks below rely on.
    TypeDirection2DToPoint(&message.get_ulvo_c()->obs[1], false).set_has_observation_characteristics(false);

    // Replacing the list releases the old elements' features.
    message.set_obs({direction(false), direction(true), direction(false)});
    EXPECT_EQ(message.get_num_obs(), 3);
    // Storing on the new third element leaves the second's own 16-byte feature readable.
    store_unflagged_feature(message, 2, 4);
    EXPECT_EQ(message.get_obs()[1].get_observation_characteristics().get_descriptor_size(), 16);

    // Released with the record: by reset_ulvo_c, by move assignment and by the destructor.
    MeasurementDirection2DToPoints reset = directions_message({direction(false)});
    store_unflagged_feature(reset, 0, 4);
    // Reset to null releases the record together with the unflagged feature.
    reset.reset_ulvo_c(nullptr, false);
    MeasurementDirection2DToPoints assigned = directions_message({direction(false)});
    store_unflagged_feature(assigned, 0, 4);
    // Move assignment releases assigned's old record and its unflagged feature, then takes
    // message's three elements; the destructor later releases those.
    assigned = std::move(message);
    EXPECT_EQ(assigned.get_num_obs(), 3);
}

// List arguments are checked element by element before any change, and the error names the element
// class.
TEST(PointObjects, ListElementsHoldingNoRecordAreRefusedFirst)
{
    MeasurementDirection2DToPoints message = directions_message({direction(true)});
    std::vector<TypeDirection2DToPoint> elements;
    elements.push_back(direction(false));
    elements.push_back(TypeDirection2DToPoint(nullptr, true));
    // The empty element is second, yet the message keeps its single element with its 16-byte
    // feature, so nothing was replaced in part.
    expect_null_error([&] { message.set_obs(std::move(elements)); }, "TypeDirection2DToPoint");
    EXPECT_EQ(message.get_num_obs(), 1);
    EXPECT_EQ(message.get_obs()[0].get_observation_characteristics().get_descriptor_size(), 16);

    std::vector<TypeDirection2DToPoint> again;
    again.push_back(TypeDirection2DToPoint(nullptr, true));
    // The constructor refuses a list holding an empty element in the same way.
    expect_null_error([&] { directions_message(std::move(again)); }, "TypeDirection2DToPoint");
}

TEST(PointObjects, RemotePointsCrossByCopy)
{
    TypeRemotePoint point = remote_point();
    // Points are copied in. The 2 by 2 parameter array counts as 4 parameters, and the empty
    // integrity list gives 0.
    MeasurementTdoa2Tx1Rx message(header(ULVO_MEASUREMENT_TDOA_2TX_1RX), TypeTimestamp(5), point, remote_point(), 0.1,
                                  0.2, ULVO_MEASUREMENT_TDOA_2TX_1RX_ERROR_MODEL_NONE, xt::pyarray<double>({2, 2}),
                                  {});
    EXPECT_EQ(message.get_num_error_model_params(), 4);
    EXPECT_EQ(message.get_num_integrity(), 0);
    // Changing the caller's point after construction leaves the message's tx1 at 2 components.
    point.set_position_covariance(xt::pyarray<double>({3, 3}));
    TypeRemotePoint read = message.get_tx2_position_and_covariance();
    // A point read back is a copy, so changing it leaves tx2 unchanged.
    read.set_position_covariance(xt::pyarray<double>({1, 1}));
    EXPECT_EQ(message.get_tx1_position_and_covariance().get_num_position_components(), 2);
    EXPECT_EQ(message.get_tx2_position_and_covariance().get_num_position_components(), 2);

    // Replaced: the old covariance is released, the new one outlives its argument.
    message.set_tx1_position_and_covariance(std::move(point));
    EXPECT_EQ(message.get_tx1_position_and_covariance().get_num_position_components(), 3);

    // After the move only the target holds the record; the source refuses access and names its
    // class.
    MeasurementTdoa2Tx1Rx moved(std::move(message));
    expect_null_error([&] { message.get_obs(); }, "MeasurementTdoa2Tx1Rx");
    EXPECT_EQ(moved.get_obs(), 0.1);
}

}  // namespace
