// The building blocks: remote point, mounting, image feature, the directions
// to a point and the satellite-navigation records. Their C layout, their
// lifecycle functions, and the wrapper classes where they go beyond the other
// records: the optional image feature of a direction, the square matrix of a
// remote point, float32 fields, and lists whose elements own storage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <xtensor/xarray.hpp>

#include "support/c_layout.hpp"
#include "support/object_checks.hpp"
#include "support/python_interpreter.hpp"
#include "support/record_values.hpp"
#include "ulvo23_xtensor/support.hpp"
#include "ulvo23_xtensor/ulvo23_xtensor.hpp"

namespace {

using namespace ulvo23_xtensor;

// ---- C layout ------------------------------------------------------------------------------

RECORD_LAYOUT(Ulvo23TypeRemotePoint, LAYOUT_FIELD(included_terms, std::uint8_t), LAYOUT_FIELD(id, std::uint32_t),
              LAYOUT_ENUM(position_reference_frame), LAYOUT_FIELD(position1, double),
              LAYOUT_FIELD(position2, double), LAYOUT_FIELD(position3, double),
              LAYOUT_FIELD(num_position_components, std::uint8_t), LAYOUT_FIELD(position_covariance, double*));
// Pins the enum to four bytes, so the LAYOUT_ENUM slot of position_reference_frame has the same
// size and offset on the C and C++ sides; a narrower enum would shift every later field.
static_assert(sizeof(Ulvo23TypeRemotePointPositionReferenceFrame) == 4);

// Three, three, four and nine doubles: nineteen in all and no padding, which the mounting check at
// 146 relies on when it walks the record as a flat array.
RECORD_LAYOUT(Ulvo23TypeMounting, LAYOUT_FIELD(lever_arm, double[3]), LAYOUT_FIELD(lever_arm_sigma, double[3]),
              LAYOUT_FIELD(orientation_quaternion, double[4]),
              LAYOUT_FIELD(orientation_tilt_error_covariance, double[3][3]));

// The descriptor is owned heap storage counted by the 16-bit descriptor_size, so 65536 bytes
// cannot be counted (see 432).
RECORD_LAYOUT(Ulvo23TypeImageFeature, LAYOUT_FIELD(response, double), LAYOUT_FIELD(orientation, double),
              LAYOUT_FIELD(size, double), LAYOUT_FIELD(class_id, std::uint16_t), LAYOUT_FIELD(octave, std::uint16_t),
              LAYOUT_FIELD(descriptor_size, std::uint16_t), LAYOUT_FIELD(descriptor, std::uint8_t*));

// The remote point and the image feature are embedded by value, so copying or releasing a
// direction has to reach their covariance and descriptor storage as well.
RECORD_LAYOUT(Ulvo23TypeDirection2DToPoint, LAYOUT_FIELD(remote_point, Ulvo23TypeRemotePoint), LAYOUT_ENUM(reference),
              LAYOUT_FIELD(obs, double), LAYOUT_FIELD(variance, double),
              LAYOUT_FIELD(has_observation_characteristics, bool),
              LAYOUT_FIELD(observation_characteristics, Ulvo23TypeImageFeature), LAYOUT_ERROR_MODEL, LAYOUT_INTEGRITY);

// Same shape as the 2D direction, but with a two-element observation and a 2x2 covariance held
// inline instead of one value and one variance.
RECORD_LAYOUT(Ulvo23TypeDirection3DToPoint, LAYOUT_FIELD(remote_point, Ulvo23TypeRemotePoint),
              LAYOUT_ENUM(reference_frame), LAYOUT_FIELD(obs, double[2]), LAYOUT_FIELD(covariance, double[2][2]),
              LAYOUT_FIELD(has_observation_characteristics, bool),
              LAYOUT_FIELD(observation_characteristics, Ulvo23TypeImageFeature), LAYOUT_ERROR_MODEL, LAYOUT_INTEGRITY);

// Sixteen and four doubles, one after the other.
RECORD_LAYOUT(Ulvo23TypeKeplerOrbit, LAYOUT_FIELD(m_0, double), LAYOUT_FIELD(delta_n, double), LAYOUT_FIELD(e, double),
              LAYOUT_FIELD(sqrt_a, double), LAYOUT_FIELD(omega_0, double), LAYOUT_FIELD(i_0, double),
              LAYOUT_FIELD(i_dot, double), LAYOUT_FIELD(omega, double), LAYOUT_FIELD(omega_dot, double),
              LAYOUT_FIELD(c_uc, double), LAYOUT_FIELD(c_us, double), LAYOUT_FIELD(c_rc, double),
              LAYOUT_FIELD(c_rs, double), LAYOUT_FIELD(c_ic, double), LAYOUT_FIELD(c_is, double),
              LAYOUT_FIELD(t_oe, double));
// Four doubles in a row.
RECORD_LAYOUT(Ulvo23TypeSatnavClock, LAYOUT_FIELD(t_oc, double), LAYOUT_FIELD(af_0, double),
              LAYOUT_FIELD(af_1, double), LAYOUT_FIELD(af_2, double));

// Each is a struct initialized from a single enumerator (see 227 and 228); four bytes means it
// holds that enum and nothing more, which keeps the observation and satellite-data layouts below
// exact.
static_assert(sizeof(Ulvo23TypeSatnavSatelliteSystem) == 4 && sizeof(Ulvo23TypeSatnavSignalDescriptor) == 4);

// Float variances sit between double fields here, so padding decides the offsets; the layout check
// catches any change in field order or width.
RECORD_LAYOUT(Ulvo23TypeSatnavObs, LAYOUT_FIELD(satellite_system, Ulvo23TypeSatnavSatelliteSystem),
              LAYOUT_FIELD(signal_descriptor, Ulvo23TypeSatnavSignalDescriptor), LAYOUT_FIELD(prn, std::int16_t),
              LAYOUT_FIELD(frequency, double), LAYOUT_FIELD(pseudorange, double),
              LAYOUT_FIELD(pseudorange_variance, float), LAYOUT_ENUM(pseudorange_rate_type),
              LAYOUT_FIELD(pseudorange_rate, double), LAYOUT_FIELD(pseudorange_rate_variance, float),
              LAYOUT_FIELD(carrier_phase, double), LAYOUT_FIELD(carrier_phase_variance, float),
              LAYOUT_FIELD(c_n0, float), LAYOUT_FIELD(lock_count, std::int32_t), LAYOUT_ENUM(iono_correction_source),
              LAYOUT_FIELD(iono_correction_applied, bool), LAYOUT_FIELD(tropo_correction_applied, bool),
              LAYOUT_FIELD(signal_bias_correction_applied, bool), LAYOUT_INTEGRITY);

// Embeds the time record by value, so the constructor's copy of it is independent of the caller
// (see 256).
RECORD_LAYOUT(Ulvo23TypeSatnavSvData, LAYOUT_FIELD(prn, std::int16_t),
              LAYOUT_FIELD(satellite_system, Ulvo23TypeSatnavSatelliteSystem), LAYOUT_ENUM(ephemeris_type),
              LAYOUT_FIELD(sv_data_time, Ulvo23TypeSatnavTime), LAYOUT_ENUM(coordinate_frame),
              LAYOUT_FIELD(sv_pos, double[3]), LAYOUT_FIELD(sv_vel, double[3]), LAYOUT_FIELD(sv_clock_bias, double),
              LAYOUT_FIELD(sv_clock_drift, double), LAYOUT_ENUM(group_delay_enum),
              LAYOUT_FIELD(group_delay_vector, float[4]));

// The signal codes are numbered in their listed order, not by band.
static_assert(ULVO_TYPE_SATNAV_SIGNAL_DESCRIPTOR_SIGNAL_DESCRIPTOR_L1C == 0);
// The pinned codes make any reordering of the list fail to compile instead of silently
// renumbering.
static_assert(ULVO_TYPE_SATNAV_SIGNAL_DESCRIPTOR_SIGNAL_DESCRIPTOR_L1B == 27);
static_assert(ULVO_TYPE_SATNAV_SIGNAL_DESCRIPTOR_SIGNAL_DESCRIPTOR_L1Z == 35);
static_assert(ULVO_TYPE_SATNAV_SIGNAL_DESCRIPTOR_SIGNAL_DESCRIPTOR_L1D == 45);
static_assert(ULVO_TYPE_SATNAV_SIGNAL_DESCRIPTOR_SIGNAL_DESCRIPTOR_L1M == 63);
// The observation at 229 passes this code and reads 65 back at 234.
static_assert(ULVO_TYPE_SATNAV_SIGNAL_DESCRIPTOR_SIGNAL_DESCRIPTOR_L2M == 65);

// ---- helpers -------------------------------------------------------------------------------

using ulvo23_tests::bits;
using ulvo23_tests::covariance_3x3;
using ulvo23_tests::descriptor_bytes;
using ulvo23_tests::expect_null_error;
using ulvo23_tests::quiet_nan_f32;
using ulvo23_tests::quiet_nan_f64;
using ulvo23_tests::remote_point;
using ulvo23_tests::remote_point_record;
using ulvo23_tests::two_entries;

// Byte-wise check, used where a direction built with its flag clear must hold a zero-filled
// feature, pointer and counts included.
bool all_zero(const void* memory, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(memory);
    return std::all_of(bytes, bytes + size, [](unsigned char b) { return b == 0; });
}

// ---- records ---------------------------------------------------------------------------------

TEST(BuildingBlockRecords, RemotePointCovariance)
{
    // The helper takes id, component count and covariance; a count of n stands for an n-by-n
    // matrix, so 3 means the nine entries compared at 118.
    Ulvo23TypeRemotePoint* point = remote_point_record(42, 3, covariance_3x3);
    ASSERT_NE(point, nullptr);
    ASSERT_NE(point->position_covariance, nullptr);
    EXPECT_TRUE(std::equal(covariance_3x3, covariance_3x3 + 9, point->position_covariance));
    // The copy is taken before the source is released, so the checks after 120 show the copy owns
    // its matrix; a shared pointer would read freed memory.
    Ulvo23TypeRemotePoint* copy = ulvo23_type_remote_point_copy(point);
    ulvo23_type_remote_point_free(point);
    EXPECT_EQ(copy->num_position_components, 3);
    EXPECT_TRUE(std::equal(covariance_3x3, covariance_3x3 + 9, copy->position_covariance));
    EXPECT_EQ(copy->id, 42U);
    ulvo23_type_remote_point_free(copy);

    // n = 3 with a null covariance: the count stays, there is no storage,
    // and copying and releasing handle that.
    Ulvo23TypeRemotePoint* counted = remote_point_record(42, 3, nullptr);
    EXPECT_EQ(counted->num_position_components, 3);
    EXPECT_EQ(counted->position_covariance, nullptr);
    Ulvo23TypeRemotePoint* counted_copy = ulvo23_type_remote_point_copy(counted);
    EXPECT_EQ(counted_copy->num_position_components, 3);
    EXPECT_EQ(counted_copy->position_covariance, nullptr);
    ulvo23_type_remote_point_free(counted_copy);
    ulvo23_type_remote_point_free(counted);

    // Count 0 allocates nothing even though a source pointer is given.
    Ulvo23TypeRemotePoint* empty = remote_point_record(42, 0, covariance_3x3);
    EXPECT_EQ(empty->position_covariance, nullptr);
    ulvo23_type_remote_point_free(empty);
}

TEST(BuildingBlockRecords, MountingFromNullPointersHoldsQuietNans)
{
    // All four array arguments null: every element of every array becomes a quiet NaN.
    Ulvo23TypeMounting* mounting = ulvo23_type_mounting_new(nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(mounting, nullptr);
    static_assert(sizeof(Ulvo23TypeMounting) == 19 * sizeof(double));
    // Valid only because of the size check above: nineteen doubles with nothing in between.
    const auto* elements = reinterpret_cast<const double*>(mounting);
    for (int i = 0; i < 19; ++i) {
        // Compared by bit pattern, since a NaN never equals itself.
        EXPECT_EQ(bits(elements[i]), quiet_nan_f64) << i;
    }
    ulvo23_type_mounting_free(mounting);

    const double values[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // The same buffer feeds three arrays; each reads only as many entries as it holds, three,
    // three and nine, and the null quaternion gets NaNs.
    Ulvo23TypeMounting* partial = ulvo23_type_mounting_new(values, values, nullptr, values);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(partial->lever_arm[i], values[i]);
        EXPECT_EQ(partial->lever_arm_sigma[i], values[i]);
    }
    for (double element : partial->orientation_quaternion) {
        EXPECT_EQ(bits(element), quiet_nan_f64);
    }
    // Row-major: element [2][1] is index 2*3+1 = 7, which holds 8.
    EXPECT_EQ(partial->orientation_tilt_error_covariance[2][1], 8.0);
    ulvo23_type_mounting_free(partial);
}

TEST(BuildingBlockRecords, ImageFeatureDescriptor)
{
    // A size of 5 copies the first five bytes into storage the feature owns.
    Ulvo23TypeImageFeature* feature = ulvo23_type_image_feature_new(0.5, 1.0, 2.0, 3, 4, 5, descriptor_bytes);
    ASSERT_NE(feature->descriptor, nullptr);
    EXPECT_TRUE(std::equal(descriptor_bytes, descriptor_bytes + 5, feature->descriptor));
    ulvo23_type_image_feature_free(feature);
    // Size 0 leaves the descriptor null although a source is given.
    Ulvo23TypeImageFeature* empty = ulvo23_type_image_feature_new(0.5, 1.0, 2.0, 3, 4, 0, descriptor_bytes);
    EXPECT_EQ(empty->descriptor, nullptr);
    ulvo23_type_image_feature_free(empty);
}

TEST(BuildingBlockRecords, DirectionWithFlagClearHoldsNoFeature)
{
    Ulvo23TypeRemotePoint* point = remote_point_record(42, 3, covariance_3x3);
    // Flag clear with a null feature, no error-model parameters, and two integrity entries.
    Ulvo23TypeDirection2DToPoint* direction = ulvo23_type_direction_2d_to_point_new(
        point, ULVO_TYPE_DIRECTION_2D_TO_POINT_REFERENCE_ELEVATION, 0.25, 0.01, false, nullptr,
        ULVO_TYPE_DIRECTION_2D_TO_POINT_ERROR_MODEL_NONE, 0, nullptr, 2, two_entries);
    // Released right after construction: 187 still reads its ninth covariance entry, so the
    // direction made its own deep copy of the point.
    ulvo23_type_remote_point_free(point);
    ASSERT_NE(direction, nullptr);
    EXPECT_FALSE(direction->has_observation_characteristics);
    EXPECT_TRUE(all_zero(&direction->observation_characteristics, sizeof(Ulvo23TypeImageFeature)));
    EXPECT_EQ(direction->remote_point.position_covariance[8], 9.0);
    ASSERT_EQ(direction->num_integrity, 2);
    EXPECT_EQ(direction->integrity[1].integrity_value, 0.25);

    // The copy keeps the clear flag and the zero-filled feature instead of copying bytes into a
    // descriptor.
    Ulvo23TypeDirection2DToPoint* copy = ulvo23_type_direction_2d_to_point_copy(direction);
    ulvo23_type_direction_2d_to_point_free(direction);
    EXPECT_FALSE(copy->has_observation_characteristics);
    EXPECT_TRUE(all_zero(&copy->observation_characteristics, sizeof(Ulvo23TypeImageFeature)));
    EXPECT_EQ(copy->remote_point.position_covariance[0], 1.0);
    ulvo23_type_direction_2d_to_point_free(copy);
}

TEST(BuildingBlockRecords, DirectionWithFlagSetHoldsItsOwnFeature)
{
    // A point with no components and no covariance storage.
    Ulvo23TypeRemotePoint* point = remote_point_record(42, 0, nullptr);
    Ulvo23TypeImageFeature* feature = ulvo23_type_image_feature_new(0.5, 1.0, 2.0, 3, 4, 5, descriptor_bytes);
    const double obs[2] = {0.1, 0.2};
    // A null covariance fills the 2x2 with NaNs, and an integrity count of 0 yields no list even
    // though a pointer is passed.
    Ulvo23TypeDirection3DToPoint* direction = ulvo23_type_direction_3d_to_point_new(
        point, ULVO_TYPE_DIRECTION_3D_TO_POINT_REFERENCE_FRAME_PIXEL, obs, nullptr, true, feature,
        ULVO_TYPE_DIRECTION_3D_TO_POINT_ERROR_MODEL_NONE, 0, nullptr, 0, two_entries);
    // Copied before the feature, the point and the direction are released, so every check below
    // reads storage only the copy owns.
    Ulvo23TypeDirection3DToPoint* copy = ulvo23_type_direction_3d_to_point_copy(direction);
    ulvo23_type_image_feature_free(feature);
    ulvo23_type_remote_point_free(point);
    ulvo23_type_direction_3d_to_point_free(direction);

    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->has_observation_characteristics);
    ASSERT_EQ(copy->observation_characteristics.descriptor_size, 5);
    EXPECT_TRUE(std::equal(descriptor_bytes, descriptor_bytes + 5, copy->observation_characteristics.descriptor));
    EXPECT_EQ(copy->observation_characteristics.octave, 4);
    EXPECT_EQ(copy->obs[1], 0.2);
    for (int i = 0; i < 4; ++i) {
        // i/2 and i%2 walk the 2x2 row by row: i = 3 gives [1][1].
        EXPECT_EQ(bits(copy->covariance[i / 2][i % 2]), quiet_nan_f64);
    }
    EXPECT_EQ(copy->integrity, nullptr);  // count 0: no list whatever the pointer
    ulvo23_type_direction_3d_to_point_free(copy);
}

TEST(BuildingBlockRecords, SatnavObservation)
{
    const Ulvo23TypeSatnavSatelliteSystem system = {ULVO_TYPE_SATNAV_SATELLITE_SYSTEM_SATELLITE_SYSTEM_SYS_QZSS};
    const Ulvo23TypeSatnavSignalDescriptor signal = {ULVO_TYPE_SATNAV_SIGNAL_DESCRIPTOR_SIGNAL_DESCRIPTOR_L2M};
    // An integrity count of 3 with a null pointer: the count is kept and no list is allocated, as
    // 237 and 238 show.
    Ulvo23TypeSatnavObs* obs = ulvo23_type_satnav_obs_new(
        &system, &signal, -7, 1575.42e6, 2.2e7, 0.1F, ULVO_TYPE_SATNAV_OBS_PSEUDORANGE_RATE_TYPE_PSR_RATE_DELTA_RANGE,
        0.1, 0.1F, 0.1, 0.1F, 0.1F, -3, ULVO_TYPE_SATNAV_OBS_IONO_CORRECTION_SOURCE_MEASURED, true, false, true, 3,
        nullptr);
    ASSERT_NE(obs, nullptr);
    EXPECT_EQ(obs->signal_descriptor.signal_descriptor, 65);
    // The variance is stored as float32, so it is compared with 0.1F; against the double 0.1 the
    // comparison would fail.
    EXPECT_EQ(obs->pseudorange_variance, 0.1F);
    EXPECT_EQ(obs->pseudorange_rate, 0.1);
    EXPECT_EQ(obs->num_integrity, 3);
    EXPECT_EQ(obs->integrity, nullptr);
    // The copy keeps the count without storage, as the source had it.
    Ulvo23TypeSatnavObs* copy = ulvo23_type_satnav_obs_copy(obs);
    EXPECT_EQ(copy->num_integrity, 3);
    EXPECT_EQ(copy->integrity, nullptr);
    EXPECT_EQ(copy->c_n0, 0.1F);
    EXPECT_EQ(copy->prn, -7);
    ulvo23_type_satnav_obs_free(copy);
    ulvo23_type_satnav_obs_free(obs);
}

TEST(BuildingBlockRecords, SvDataFixedArraysFromNullAreQuietNans)
{
    const Ulvo23TypeSatnavSatelliteSystem system = {ULVO_TYPE_SATNAV_SATELLITE_SYSTEM_SATELLITE_SYSTEM_SYS_GPS};
    Ulvo23TypeSatnavTime time = {2000, 0.5, ULVO_TYPE_SATNAV_TIME_TIME_REFERENCE_TIME_GPS};
    // Null position, velocity and group-delay arrays: each element becomes a quiet NaN of its own
    // width.
    Ulvo23TypeSatnavSvData* data = ulvo23_type_satnav_sv_data_new(
        12, &system, ULVO_TYPE_SATNAV_SV_DATA_EPHEMERIS_TYPE_GPS_CNAV, &time, ULVO_TYPE_SATNAV_SV_DATA_COORDINATE_FRAME_PZ90,
        nullptr, nullptr, 1e-5, 1e-9, ULVO_TYPE_SATNAV_SV_DATA_GROUP_DELAY_ENUM_TGD_LNAV, nullptr);
    ASSERT_NE(data, nullptr);
    // Changed after construction; the record still reads 2000, so it copied the time instead of
    // pointing at it.
    time.week_number = 1;  // the record holds its own copy
    EXPECT_EQ(data->sv_data_time.week_number, 2000);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bits(data->sv_pos[i]), quiet_nan_f64);
        EXPECT_EQ(bits(data->sv_vel[i]), quiet_nan_f64);
    }
    for (float element : data->group_delay_vector) {
        EXPECT_EQ(bits(element), quiet_nan_f32);
    }
    // The class hands the pattern on in its float32 array.
    TypeSatnavSvData object(data, true);
    // The float32 elements come back unwidened, so the float NaN pattern is still there to
    // compare.
    const xt::pyarray<float> delays = object.get_group_delay_vector();
    ASSERT_EQ(delays.shape(), (std::vector<std::size_t>{4}));
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(bits(delays(i)), quiet_nan_f32);
    }
}

// ---- the optional image feature of a direction ----------------------------------------------

xt::pyarray<unsigned char> bytes(std::size_t count, unsigned char first)
{
    std::vector<unsigned char> values(count);
    for (std::size_t i = 0; i < count; ++i) {
        // The cast wraps modulo 256: first 255 with count 2 gives {255, 0}.
        values[i] = static_cast<unsigned char>(first + i);
    }
    // Adapts the vector as a one-dimensional array of length count and converts it into the
    // returned array.
    return xt::pyarray<unsigned char>(xt::adapt(values, std::vector<std::size_t>{count}));
}

TypeImageFeature feature(std::size_t descriptor_size, unsigned char first = 1)
{
    // Fixed scalars and a descriptor of descriptor_size bytes counting up from first, so
    // feature(3) carries {1, 2, 3}.
    return TypeImageFeature(0.5, 1.5, 2.5, 7, 8, bytes(descriptor_size, first));
}

std::vector<TypeIntegrity> integrity(std::size_t count)
{
    // count identical entries, each with value 0.5.
    return std::vector<TypeIntegrity>(count, TypeIntegrity(ULVO_TYPE_INTEGRITY_INTEGRITY_METHOD_RESERVED, 0.5));
}

TypeDirection2DToPoint direction(bool flag, TypeImageFeature characteristics)
{
    // Every direction built here has three error-model parameters and two integrity entries; only
    // the flag and the feature vary.
    return TypeDirection2DToPoint(remote_point(), ULVO_TYPE_DIRECTION_2D_TO_POINT_REFERENCE_SENSOR, 0.1, 0.2, flag,
                                  std::move(characteristics), ULVO_TYPE_DIRECTION_2D_TO_POINT_ERROR_MODEL_NONE,
                                  xt::pyarray<double>(xt::xarray<double>{1.0, 2.0, 3.0}), integrity(2));
}

TypeImageFeature no_feature()
{
    // An object holding no record; any field read on it raises the null error checked at 322.
    return TypeImageFeature(nullptr, true);
}

std::vector<unsigned char> descriptor_of(const TypeImageFeature& f)
{
    // An empty descriptor gives an empty vector without copying from the array.
    const auto array = f.get_descriptor();
    std::vector<unsigned char> out(array.size());
    if (!out.empty()) {
        array.copy_to(out.data());
    }
    return out;
}

TEST(OptionalFeature, FlagClearReadsAsNoRecordAndCopiesAsClear)
{
    // With the flag clear the feature argument is not read: one holding no record is fine.
    TypeDirection2DToPoint d = direction(false, no_feature());
    EXPECT_FALSE(d.get_has_observation_characteristics());
    // With the flag clear the getter hands back an object holding no record, so reading a field
    // raises the null error naming the feature type.
    expect_null_error([&] { d.get_observation_characteristics().get_response(); }, "TypeImageFeature");
    const TypeDirection2DToPoint copy(d);
    EXPECT_FALSE(copy.get_has_observation_characteristics());
    EXPECT_EQ(copy.get_observation_characteristics().get_ulvo_c(), nullptr);
    // The three parameters set in direction() came through the copy.
    EXPECT_EQ(copy.get_num_error_model_params(), 3);
    EXPECT_EQ(copy.get_num_integrity(), 2);

    // With the flag set it is read, and must hold one; nothing is built.
    expect_null_error([&] { direction(true, no_feature()); }, "TypeImageFeature");
}

TEST(OptionalFeature, FlagSetHoldsAnIndependentCopy)
{
    // Sixteen descriptor bytes, 1 to 16.
    TypeImageFeature given = feature(16);
    TypeDirection3DToPoint d(remote_point(), ULVO_TYPE_DIRECTION_3D_TO_POINT_REFERENCE_FRAME_SINE_SPACE,
                             xt::pyarray<double>(xt::xarray<double>{0.1, 0.2}),
                             xt::pyarray<double>(xt::xarray<double>{{1.0, 0.0}, {0.0, 1.0}}), true, given,
                             ULVO_TYPE_DIRECTION_3D_TO_POINT_ERROR_MODEL_NONE, xt::pyarray<double>(), integrity(0));
    // Changing and then dropping the given feature after construction leaves the direction's copy
    // untouched, as 343 shows.
    given.set_descriptor(bytes(2, 99));
    given.reset_ulvo_c(nullptr, false);  // the feature passed in is gone
    TypeImageFeature read = d.get_observation_characteristics();
    ASSERT_EQ(read.get_descriptor_size(), 16);
    // read is a copy of its own: the direction copied at 345 still holds the sixteen original
    // bytes, as 348 checks.
    read.set_descriptor(bytes(1, 0));
    const TypeDirection3DToPoint copy(d);
    // Replacing the feature after the copy was made changes d only.
    d.set_observation_characteristics(feature(3));
    EXPECT_EQ(descriptor_of(d.get_observation_characteristics()), (std::vector<unsigned char>{1, 2, 3}));
    EXPECT_EQ(descriptor_of(copy.get_observation_characteristics()), descriptor_of(feature(16)));
    // An empty parameter array gives a count of 0.
    EXPECT_EQ(copy.get_num_error_model_params(), 0);
}

// A feature stored while the flag is clear stays invisible, is released with
// the object whatever releases it, and is replaced (the old one released) by
// the next one stored. The leak checker of the sanitizer run sees any that is lost.
TEST(OptionalFeature, FeatureStoredWhileFlagClearIsReleased)
{
    {
        TypeDirection2DToPoint d = direction(false, no_feature());
        // The flag is clear, so this feature is stored but hidden.
        d.set_observation_characteristics(feature(32));
        d.set_observation_characteristics(feature(8));  // releases the 32 bytes
        EXPECT_FALSE(d.get_has_observation_characteristics());
        // A stored feature stays unreadable while the flag is clear.
        EXPECT_EQ(d.get_observation_characteristics().get_ulvo_c(), nullptr);
        const TypeDirection2DToPoint copy(d);  // the copy does not take it
        EXPECT_FALSE(copy.get_has_observation_characteristics());
        // Because the copy dropped the hidden feature, setting the flag on it exposes a
        // zero-filled feature, not the 8-byte one.
        TypeDirection2DToPoint flagged(copy);
        flagged.set_has_observation_characteristics(true);
        EXPECT_EQ(flagged.get_observation_characteristics().get_descriptor_size(), 0);
        // Setting the flag on d makes the stored 8-byte feature readable.
        d.set_has_observation_characteristics(true);
        EXPECT_EQ(descriptor_of(d.get_observation_characteristics()), descriptor_of(feature(8)));
        // Cleared again so the destructor meets a hidden feature.
        d.set_has_observation_characteristics(false);
    }  // destructor

    TypeDirection2DToPoint reset = direction(false, no_feature());
    reset.set_observation_characteristics(feature(4));
    // Drops the record while a hidden feature is stored.
    reset.reset_ulvo_c(nullptr, false);

    TypeDirection2DToPoint assigned = direction(false, no_feature());
    assigned.set_observation_characteristics(feature(4));
    // Moving in a new direction replaces one that holds a hidden 4-byte feature.
    assigned = direction(true, feature(2));  // move assignment
    // Hides the moved-in 2-byte feature before copy assignment overwrites it.
    assigned.set_has_observation_characteristics(false);
    const TypeDirection2DToPoint source = direction(false, no_feature());
    assigned = source;  // copy assignment
    EXPECT_FALSE(assigned.get_has_observation_characteristics());

    // A record the object only borrows is left to its owner.
    Ulvo23TypeDirection2DToPoint* record = ulvo23_type_direction_2d_to_point_copy(source.get_ulvo_c());
    {
        // false: the object borrows the record and leaves it alone when it goes.
        TypeDirection2DToPoint borrowed(record, false);
        // The store writes into the borrowed record itself: after the object is gone, 391 reads
        // the 4-byte feature there.
        borrowed.set_observation_characteristics(feature(4));
    }
    EXPECT_EQ(record->observation_characteristics.descriptor_size, 4);
    // true hands the record, and the feature stored in it, to this object to release.
    TypeDirection2DToPoint owner(record, true);
}

TEST(OptionalFeature, FlagSetWithoutAStoredFeatureReadsAllZero)
{
    // Flag clear with no feature, so construction succeeds.
    TypeDirection3DToPoint d(remote_point(), ULVO_TYPE_DIRECTION_3D_TO_POINT_REFERENCE_FRAME_AZ_EL,
                             xt::pyarray<double>({2}), xt::pyarray<double>({2, 2}), false, no_feature(),
                             ULVO_TYPE_DIRECTION_3D_TO_POINT_ERROR_MODEL_NONE, xt::pyarray<double>(), integrity(0));
    // The flag is set without storing a feature, so the embedded feature is read as stored: all
    // zero, with an empty descriptor.
    d.set_has_observation_characteristics(true);
    const TypeImageFeature f = d.get_observation_characteristics();
    EXPECT_EQ(f.get_response(), 0.0);
    EXPECT_EQ(f.get_class_id(), 0);
    EXPECT_EQ(f.get_descriptor_size(), 0);
    EXPECT_EQ(f.get_descriptor().shape(), (std::vector<std::size_t>{0}));
}

// ---- the other kinds ---------------------------------------------------------------------------

TEST(BuildingBlockObjects, RemotePointMatrixAndCountGetters)
{
    // The helper's point has two components (413).
    TypeRemotePoint point = remote_point();
    EXPECT_EQ(point.get_num_position_components(), 2);
    // The count is the side of the square matrix: 3x3 gives 3.
    point.set_position_covariance(xt::pyarray<double>({3, 3}));
    EXPECT_EQ(point.get_num_position_components(), 3);
    // A non-square matrix is refused with invalid_argument.
    EXPECT_THROW(point.set_position_covariance(xt::pyarray<double>({2, 3})), std::invalid_argument);
    // 256 does not fit the 8-bit count in the layout, so length_error.
    EXPECT_THROW(point.set_position_covariance(xt::pyarray<double>({256, 256})), std::length_error);
    // Neither refused matrix changed the point.
    EXPECT_EQ(point.get_num_position_components(), 3);
    // A one-dimensional array sets the count to 0 and reads back as a 0x0 matrix.
    point.set_position_covariance(xt::pyarray<double>({9}));
    EXPECT_EQ(point.get_num_position_components(), 0);
    EXPECT_EQ(point.get_position_covariance().shape(), (std::vector<std::size_t>{0, 0}));

    // A direction's embedded point owns its matrix: replacing it releases the old one.
    TypeDirection2DToPoint d = direction(false, no_feature());
    // The embedded point is replaced with its own 3x3 matrix.
    d.set_remote_point(TypeRemotePoint(3, 4, ULVO_TYPE_REMOTE_POINT_POSITION_REFERENCE_FRAME_GEODETIC, 0.0, 0.0, 0.0,
                                       xt::pyarray<double>({3, 3})));
    EXPECT_EQ(d.get_remote_point().get_num_position_components(), 3);
    // Replacing the point leaves the direction's other lists alone.
    EXPECT_EQ(d.get_num_integrity(), 2);

    TypeImageFeature f = feature(0);
    EXPECT_EQ(f.get_descriptor_size(), 0);
    // 65536 is one more than the 16-bit descriptor_size can count.
    EXPECT_THROW(f.set_descriptor(xt::pyarray<unsigned char>({65536})), std::length_error);
    // A 4x8 array is taken as 32 bytes: the size counts every element.
    f.set_descriptor(xt::pyarray<unsigned char>({4, 8}));
    EXPECT_EQ(f.get_descriptor_size(), 32);

    TypeSatnavObs obs(TypeSatnavSatelliteSystem(ULVO_TYPE_SATNAV_SATELLITE_SYSTEM_SATELLITE_SYSTEM_SYS_BEIDOU),
                      TypeSatnavSignalDescriptor(ULVO_TYPE_SATNAV_SIGNAL_DESCRIPTOR_SIGNAL_DESCRIPTOR_L5Q), 3, 1.0, 2.0,
                      0.1F, ULVO_TYPE_SATNAV_OBS_PSEUDORANGE_RATE_TYPE_PSR_RATE_DOPPLER, 3.0, 0.2F, 4.0, 0.3F, 45.5F,
                      9, ULVO_TYPE_SATNAV_OBS_IONO_CORRECTION_SOURCE_MODELED, true, true, false, integrity(3));
    EXPECT_EQ(obs.get_num_integrity(), 3);
    // A float32 field, compared with a float literal.
    EXPECT_EQ(obs.get_pseudorange_variance(), 0.1F);
    // A list of 256 entries is refused with length_error, and 443 shows the three entries kept.
    EXPECT_THROW(obs.set_integrity(integrity(256)), std::length_error);
    EXPECT_EQ(obs.get_num_integrity(), 3);
}

// A list whose elements own storage, through the helpers every generated list
// field uses: each element's point matrix, parameters, integrity list and
// feature are deep copies, replaced and released element by element.
TEST(BuildingBlockObjects, ListOfElementsOwningStorage)
{
    std::vector<TypeDirection2DToPoint> elements;
    elements.push_back(direction(true, feature(16)));
    elements.push_back(direction(false, no_feature()));
    // Hidden while the flag is clear, so the stored copy of this element has no feature (see 471).
    elements[1].set_observation_characteristics(feature(8));  // stored while clear: not part of a copy

    // Null storage with count 0 is the empty list that replace_list starts from.
    Ulvo23TypeDirection2DToPoint* storage = nullptr;
    std::uint8_t count = 0;
    // replace_list gets the per-element deep copy and the per-element release of owned members as
    // function pointers.
    const auto copy = &ulvo23_type_direction_2d_to_point_copy;
    const auto free_members = &ulvo23_type_direction_2d_to_point_free_members;
    detail::replace_list(storage, count, detail::list_records<std::uint8_t>(elements, "List", "directions"), copy,
                         free_members);
    ASSERT_EQ(count, 2);
    // Clearing the objects shows the stored list depends on none of them.
    elements.clear();

    // list_copies rebuilds an object from each stored record through the same copy function.
    std::vector<TypeDirection2DToPoint> read = detail::list_copies<TypeDirection2DToPoint>(storage, count, copy);
    ASSERT_EQ(read.size(), 2U);
    EXPECT_EQ(read[0].get_observation_characteristics().get_descriptor_size(), 16);
    EXPECT_EQ(read[0].get_remote_point().get_num_position_components(), 2);
    EXPECT_EQ(read[1].get_num_integrity(), 2);
    read[1].set_has_observation_characteristics(true);
    // The hidden 8-byte feature was not carried into storage, so the element shows a zero-filled
    // feature once its flag is set.
    EXPECT_EQ(read[1].get_observation_characteristics().get_descriptor_size(), 0);

    std::vector<TypeDirection2DToPoint> holding_none;
    holding_none.push_back(direction(false, no_feature()));
    // An object holding no record makes list_records raise the null error naming the direction
    // type.
    holding_none.push_back(TypeDirection2DToPoint(nullptr, true));
    expect_null_error([&] { detail::list_records<std::uint8_t>(holding_none, "List", "directions"); },
                      "TypeDirection2DToPoint");

    // Replaces the stored list with read's records, releasing the old elements' storage with
    // free_members.
    detail::replace_list(storage, count, detail::list_records<std::uint8_t>(read, "List", "directions"), copy,
                         free_members);
    // The flag set on read[1] at 470 was carried into storage.
    EXPECT_EQ(storage[1].has_observation_characteristics, true);
    // An empty list releases every element and leaves null storage with count 0.
    detail::replace_list(storage, count, std::vector<Ulvo23TypeDirection2DToPoint>{}, copy, free_members);
    EXPECT_EQ(storage, nullptr);
    EXPECT_EQ(count, 0);
}

}  // namespace
