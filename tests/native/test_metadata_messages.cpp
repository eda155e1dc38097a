// The twelve metadata messages: their C layout, their lifecycle functions,
// the message base of a metadata class (the header inside `info`), and the
// count num_meas that MetadataMagneticField shares between the square k and
// the array b. Every test leaves storage for the leak checker of the
// sanitizer run to find.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <xtensor/xadapt.hpp>

#include "support/c_layout.hpp"
#include "support/object_checks.hpp"
#include "support/python_interpreter.hpp"
#include "ulvo23_xtensor/ulvo23_xtensor.hpp"

namespace {

using namespace ulvo23_xtensor;
using ulvo23_tests::expect_null_error;
using Shape = std::vector<std::size_t>;

// ---- C layout ------------------------------------------------------------------------------

RECORD_LAYOUT(Ulvo23MetadataBeidouEphemeris, LAYOUT_METADATA_HEAD, LAYOUT_FIELD(prn, std::int32_t),
              LAYOUT_FIELD(clock, Ulvo23TypeSatnavClock), LAYOUT_FIELD(orbit, Ulvo23TypeKeplerOrbit),
              LAYOUT_FIELD(t_gd1, double), LAYOUT_FIELD(t_gd2, double), LAYOUT_FIELD(aodc, std::int16_t),
              LAYOUT_FIELD(aode, std::int16_t));

// The GLONASS satellite state is laid out by axis: position, velocity and acceleration for x, then
// for y, then for z.
RECORD_LAYOUT(Ulvo23MetadataGlonassEphemeris, LAYOUT_METADATA_HEAD, LAYOUT_FIELD(slot_number, std::int32_t),
              LAYOUT_FIELD(freq_o, std::int32_t), LAYOUT_FIELD(n_t, std::int32_t), LAYOUT_FIELD(t_k, double),
              LAYOUT_FIELD(t_b, double), LAYOUT_FIELD(gamma_n, double), LAYOUT_FIELD(tau_n, double),
              LAYOUT_FIELD(sv_pos_x, double), LAYOUT_FIELD(sv_vel_x, double), LAYOUT_FIELD(sv_accel_x, double),
              LAYOUT_FIELD(sv_pos_y, double), LAYOUT_FIELD(sv_vel_y, double), LAYOUT_FIELD(sv_accel_y, double),
              LAYOUT_FIELD(sv_pos_z, double), LAYOUT_FIELD(sv_vel_z, double), LAYOUT_FIELD(sv_accel_z, double));

// The three GPS ephemerides begin alike.
#define GPS_EPHEMERIS_START                                                                             \
    LAYOUT_METADATA_HEAD, LAYOUT_FIELD(week_number, std::uint16_t), LAYOUT_FIELD(prn, std::int32_t), \
        LAYOUT_FIELD(clock, Ulvo23TypeSatnavClock), LAYOUT_FIELD(orbit, Ulvo23TypeKeplerOrbit)

// CNAV starts like LNAV after the shared GPS fields and then adds the isc_ terms and two orbit
// corrections.
RECORD_LAYOUT(Ulvo23MetadataGpsCnavEphemeris, GPS_EPHEMERIS_START, LAYOUT_FIELD(t_gd, double),
              LAYOUT_FIELD(iodc, std::uint16_t), LAYOUT_FIELD(iode, std::uint8_t), LAYOUT_FIELD(isc_l1_ca, double),
              LAYOUT_FIELD(isc_l2_c, double), LAYOUT_FIELD(isc_l5_i5, double), LAYOUT_FIELD(isc_l5_q5, double),
              LAYOUT_FIELD(delta_a_0, double), LAYOUT_FIELD(a_dot, double));

// LNAV is the shortest GPS record: only t_gd, iodc and iode follow the shared fields.
RECORD_LAYOUT(Ulvo23MetadataGpsLnavEphemeris, GPS_EPHEMERIS_START, LAYOUT_FIELD(t_gd, double),
              LAYOUT_FIELD(iodc, std::uint16_t), LAYOUT_FIELD(iode, std::uint8_t));

// MNAV has no t_gd, iodc or iode; its corrections and isc_/isa_ terms follow the shared fields
// directly.
RECORD_LAYOUT(Ulvo23MetadataGpsMnavEphemeris, GPS_EPHEMERIS_START, LAYOUT_FIELD(a_dot, double),
              LAYOUT_FIELD(delta_af_0, double), LAYOUT_FIELD(delta_af_1, double), LAYOUT_FIELD(delta_gamma, double),
              LAYOUT_FIELD(delta_i, double), LAYOUT_FIELD(delta_omega, double), LAYOUT_FIELD(delta_a, double),
              LAYOUT_FIELD(isc_l1_m_e, double), LAYOUT_FIELD(isc_l2_m_e, double), LAYOUT_FIELD(isc_l1_m_s, double),
              LAYOUT_FIELD(isc_l2_m_s, double), LAYOUT_FIELD(isa_l2_py, double), LAYOUT_FIELD(isa_l1_m_e, double),
              LAYOUT_FIELD(isa_l2_m_e, double), LAYOUT_FIELD(isa_l1_m_s, double), LAYOUT_FIELD(isa_l2_m_s, double));

#undef GPS_EPHEMERIS_START

// One-byte integers sit between doubles here, so padding makes the order matter for the layout
// check.
RECORD_LAYOUT(Ulvo23MetadataGpsIonoUtcParameters, LAYOUT_METADATA_HEAD, LAYOUT_FIELD(a_0, double),
              LAYOUT_FIELD(a_1, double), LAYOUT_FIELD(delta_t_ls, std::int8_t), LAYOUT_FIELD(tot, std::uint32_t),
              LAYOUT_FIELD(wn_t, std::uint8_t), LAYOUT_FIELD(wn_lsf, std::uint8_t), LAYOUT_FIELD(dn, std::uint8_t),
              LAYOUT_FIELD(delta_t_lsf, std::int8_t), LAYOUT_FIELD(alpha_0, double), LAYOUT_FIELD(alpha_1, double),
              LAYOUT_FIELD(alpha_2, double), LAYOUT_FIELD(alpha_3, double), LAYOUT_FIELD(beta_0, double),
              LAYOUT_FIELD(beta_1, double), LAYOUT_FIELD(beta_2, double), LAYOUT_FIELD(beta_3, double));

// nav_msg_type is checked as an enum field, whose values are pinned by the assertions below.
RECORD_LAYOUT(Ulvo23MetadataGalileoEphemeris, LAYOUT_METADATA_HEAD, LAYOUT_ENUM(nav_msg_type),
              LAYOUT_FIELD(prn, std::int32_t), LAYOUT_FIELD(clock, Ulvo23TypeSatnavClock),
              LAYOUT_FIELD(orbit, Ulvo23TypeKeplerOrbit), LAYOUT_FIELD(bgd, double));

// The error-model fields are given by LAYOUT_ERROR_MODEL; the IMU test below uses a model plus a
// count and an array of parameters.
RECORD_LAYOUT(Ulvo23MetadataImu, LAYOUT_METADATA_HEAD, LAYOUT_FIELD(mounting, Ulvo23TypeMounting), LAYOUT_ERROR_MODEL);

RECORD_LAYOUT(Ulvo23MetadataGeneric, LAYOUT_METADATA_HEAD, LAYOUT_FIELD(mounting, Ulvo23TypeMounting));

// Three enum fields alternate with a bool each, followed by a 16-bit count.
RECORD_LAYOUT(Ulvo23MetadataImageFeatures, LAYOUT_METADATA_HEAD, LAYOUT_ENUM(keypoint_detector),
              LAYOUT_FIELD(orientation_calculated, bool), LAYOUT_ENUM(descriptor_extractor),
              LAYOUT_FIELD(is_bigendian, bool), LAYOUT_ENUM(descriptor_type),
              LAYOUT_FIELD(descriptor_number_of_elements, std::uint16_t));

// num_meas is a single byte and sets the size of both arrays: k holds num_meas squared values and
// b holds num_meas.
RECORD_LAYOUT(Ulvo23MetadataMagneticField, LAYOUT_METADATA_HEAD, LAYOUT_FIELD(mounting, Ulvo23TypeMounting),
              LAYOUT_FIELD(num_meas, std::uint8_t), LAYOUT_FIELD(k, double*), LAYOUT_FIELD(b, double*));

// Two floats, not doubles, follow the head.
RECORD_LAYOUT(Ulvo23MetadataSatnavObs, LAYOUT_METADATA_HEAD, LAYOUT_FIELD(deltarange_interval_start, float),
              LAYOUT_FIELD(deltarange_interval_stop, float));

// The enumerators the records declare, with their documented values.
static_assert(ULVO_METADATA_GALILEO_EPHEMERIS_NAV_MSG_TYPE_INAV == 0 &&
              ULVO_METADATA_GALILEO_EPHEMERIS_NAV_MSG_TYPE_FNAV == 1);
// Pins the enumerator values the records store, so a renumbering breaks the build here and not
// only at run time.
static_assert(ULVO_METADATA_IMU_ERROR_MODEL_BASIC == 0);
static_assert(ULVO_METADATA_IMAGE_FEATURES_KEYPOINT_DETECTOR_DET_AGAST == 0 &&
              ULVO_METADATA_IMAGE_FEATURES_KEYPOINT_DETECTOR_DET_HARRIS == 10 &&
              ULVO_METADATA_IMAGE_FEATURES_KEYPOINT_DETECTOR_DET_OTHER == 12);
static_assert(ULVO_METADATA_IMAGE_FEATURES_DESCRIPTOR_EXTRACTOR_DESC_AKAZE == 0 &&
              ULVO_METADATA_IMAGE_FEATURES_DESCRIPTOR_EXTRACTOR_DESC_OTHER == 6);
static_assert(ULVO_METADATA_IMAGE_FEATURES_DESCRIPTOR_TYPE_UINT8 == 0 &&
              ULVO_METADATA_IMAGE_FEATURES_DESCRIPTOR_TYPE_FLOAT32 == 1);

// ---- records ------------------------------------------------------------------------------

char magnetometer[] = "magnetometer";
// A magnetic-field header with a description; the tests that borrow it through magnetic_record
// read vendor 1 from it.
const Ulvo23TypeMetadataheader info_11 = {{ULVO_METADATA_MAGNETIC_FIELD, 1, 2, 3, 4}, magnetometer, 0.01, 1, 6};
const Ulvo23TypeTimestamp time_5 = {5};
// A zeroed mounting, used wherever the mounting itself is not under test.
const Ulvo23TypeMounting no_mounting = {};

// Consecutive values starting at offset: ramp(3, 10.0) gives {10, 11, 12}.
std::vector<double> ramp(std::size_t size, double offset)
{
    std::vector<double> values(size);
    for (std::size_t i = 0; i < size; ++i) {
        values[i] = offset + static_cast<double>(i);
    }
    return values;
}

// Every record made here shares info_11, time 5 and the zero mounting; k is read as num_meas times
// num_meas values and b as num_meas values.
Ulvo23MetadataMagneticField* magnetic_record(std::uint8_t num_meas, const double* k, const double* b)
{
    return ulvo23_metadata_magnetic_field_new(&info_11, &time_5, &no_mounting, num_meas, k, b);
}

TEST(MetadataRecords, MagneticFieldWithKAndNoBCopiesAsIs)
{
    const std::vector<double> k = ramp(9, 0.5);
    // With num_meas 3, nine values are read from k; b is null and stays null.
    Ulvo23MetadataMagneticField* record = magnetic_record(3, k.data(), nullptr);
    ASSERT_NE(record, nullptr);
    Ulvo23MetadataMagneticField* copy = ulvo23_metadata_magnetic_field_copy(record);
    // The source is freed before the copy is read, so the copy must own its arrays.
    ulvo23_metadata_magnetic_field_free(record);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->num_meas, 3);
    ASSERT_NE(copy->k, nullptr);
    EXPECT_EQ(std::vector<double>(copy->k, copy->k + 9), k);
    EXPECT_EQ(copy->b, nullptr);
    ulvo23_metadata_magnetic_field_free(copy);

    // num_meas 0 makes neither, whatever the pointers.
    Ulvo23MetadataMagneticField* none = magnetic_record(0, k.data(), k.data());
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->k, nullptr);
    EXPECT_EQ(none->b, nullptr);
    ulvo23_metadata_magnetic_field_free(none);
}

// 255 is the largest num_meas a byte can hold, so k has 255 × 255 = 65025 values.
TEST(MetadataRecords, MagneticFieldOfOrder255)
{
    const std::vector<double> k = ramp(255 * 255, 0.0);
    const std::vector<double> b = ramp(255, -1000.0);
    Ulvo23MetadataMagneticField* record = magnetic_record(255, k.data(), b.data());
    ASSERT_NE(record, nullptr);
    Ulvo23MetadataMagneticField* copy = ulvo23_metadata_magnetic_field_copy(record);
    ulvo23_metadata_magnetic_field_free(record);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->num_meas, 255);
    EXPECT_EQ(std::vector<double>(copy->k, copy->k + 65025), k);
    EXPECT_EQ(std::vector<double>(copy->b, copy->b + 255), b);
    ulvo23_metadata_magnetic_field_free(copy);
}

TEST(MetadataRecords, CopiesOwnTheirDescriptionAndKeepTheMessageType)
{
    char abc[] = "abc";
    const Ulvo23TypeMetadataheader undefined = {{ULVO_UNDEFINED, 7, 8, 9, 10}, abc, 0.5, 2, 3};
    const Ulvo23TypeSatnavClock clock = {1.0, 2.0, 3.0, 4.0};
    const Ulvo23TypeKeplerOrbit orbit = {};
    Ulvo23MetadataGpsLnavEphemeris* lnav =
        ulvo23_metadata_gps_lnav_ephemeris_new(&undefined, &time_5, 2300, -17, &clock, &orbit, 1e-9, 1023, 255);
    ASSERT_NE(lnav, nullptr);
    // The description is copied when the record is made, not borrowed from abc.
    EXPECT_NE(lnav->info.sensor_description, abc);
    Ulvo23MetadataGpsLnavEphemeris* copy = ulvo23_metadata_gps_lnav_ephemeris_copy(lnav);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->info.sensor_description, lnav->info.sensor_description);
    ulvo23_metadata_gps_lnav_ephemeris_free(lnav);
    // Changing abc after both copies exist must not reach either of them.
    abc[0] = 'x';
    EXPECT_STREQ(copy->info.sensor_description, "abc");
    EXPECT_EQ(copy->info.header.message_type, ULVO_UNDEFINED);  // not made 4
    EXPECT_EQ(copy->info.header.sequence_id, 10);
    EXPECT_EQ(copy->clock.af_2, 4.0);
    EXPECT_EQ(copy->iodc, 1023);
    EXPECT_EQ(copy->iode, 255);
    EXPECT_EQ(copy->prn, -17);
    ulvo23_metadata_gps_lnav_ephemeris_free(copy);

    const std::vector<double> params = {0.25, 0.5};
    // The IMU record is made after abc became "xbc", so it holds that text, which shows the
    // description is read at construction.
    Ulvo23MetadataImu* imu = ulvo23_metadata_imu_new(&undefined, &time_5, &no_mounting,
                                                     ULVO_METADATA_IMU_ERROR_MODEL_BASIC, 2, params.data());
    ASSERT_NE(imu, nullptr);
    Ulvo23MetadataImu* imu_copy = ulvo23_metadata_imu_copy(imu);
    ulvo23_metadata_imu_free(imu);
    ASSERT_NE(imu_copy, nullptr);
    EXPECT_STREQ(imu_copy->info.sensor_description, "xbc");
    EXPECT_EQ(std::vector<double>(imu_copy->error_model_params, imu_copy->error_model_params + 2), params);
    ulvo23_metadata_imu_free(imu_copy);

    // Both free functions accept null.
    ulvo23_metadata_satnav_obs_free(nullptr);
    ulvo23_metadata_magnetic_field_free_members(nullptr);
}

// ---- the message base of a metadata class --------------------------------------------------

TypeMetadataheader info(Ulvo23MessageType type, unsigned int vendor, const std::string& description)
{
    // A header of the given type and vendor id, with the other values fixed for every test.
    return TypeMetadataheader(TypeHeader(type, vendor, 2, 3, 4), description, 0.01, 1, 6);
}

TypeMounting mounting()
{
    // Each pyarray here is built from a shape, not from values: two vectors of 3, one of 4 and a
    // 3-by-3 matrix.
    return TypeMounting(xt::pyarray<double>({3}), xt::pyarray<double>({3}), xt::pyarray<double>({4}),
                        xt::pyarray<double>({3, 3}));
}

// With no shape, the values form a one-dimensional array of their own length; the pyarray is built
// from the adaptor over the local vector before it goes away.
template <class T>
xt::pyarray<T> array(std::vector<T> values, Shape shape = {})
{
    if (shape.empty()) {
        shape = {values.size()};
    }
    return xt::pyarray<T>(xt::adapt(values, shape));
}

// Flattens the array into a vector in copy_to order, for comparison with a ramp.
std::vector<double> elements(const xt::pyarray<double>& a)
{
    std::vector<double> out(a.size());
    a.copy_to(out.data());
    return out;
}

// type can be set to something other than the magnetic-field type, to show that info's type is
// kept whatever the class.
MetadataMagneticField magnetic(const std::vector<double>& k, Shape k_shape, const std::vector<double>& b,
                               Ulvo23MessageType type = ULVO_METADATA_MAGNETIC_FIELD)
{
    return MetadataMagneticField(info(type, 1, "magnetometer"), TypeTimestamp(5), mounting(), array(k, k_shape),
                                 array(b));
}

// Views a message as its TypeHeader base, so get_ulvo_c there returns the base's header pointer.
const TypeHeader& base(const TypeHeader& message)
{
    return message;
}

// The header values read through the base's own pointer (no virtual call).
unsigned int vendor_through_base(const TypeHeader& message)
{
    // The qualified call skips virtual dispatch and reads through the header pointer that the base
    // itself holds.
    return message.TypeHeader::get_vendor_id();
}

TEST(MetadataBase, RefersToTheHeaderInsideInfoThroughEveryChange)
{
    // The message type of info is kept whatever the class.
    MetadataMagneticField m = magnetic(ramp(9, 0.0), {3, 3}, ramp(3, 0.0), ULVO_METADATA_GPS_MNAV_EPHEMERIS);
    Ulvo23MetadataMagneticField* record = m.get_ulvo_c();
    // The base's record is the header inside info, not a separate header.
    EXPECT_EQ(base(m).get_ulvo_c(), &record->info.header);
    EXPECT_EQ(base(m).get_message_type(), ULVO_METADATA_GPS_MNAV_EPHEMERIS);

    // set_info replaces info in place: the base still refers to it and reads
    // the new header, and the description is the message's own copy.
    {
        TypeMetadataheader replacement = info(ULVO_METADATA_MAGNETIC_FIELD, 7, "abc");
        m.set_info(replacement);
        // Changing the replacement after set_info must not reach the message, which holds its own
        // copy of the description.
        replacement.set_sensor_description("changed");
    }
    // set_info replaced info inside the same record rather than swapping the record.
    EXPECT_EQ(m.get_ulvo_c(), record);
    EXPECT_EQ(base(m).get_ulvo_c(), &record->info.header);
    EXPECT_EQ(vendor_through_base(m), 7U);
    EXPECT_EQ(base(m).get_vendor_id(), 7U);
    EXPECT_EQ(base(m).get_message_type(), ULVO_METADATA_MAGNETIC_FIELD);
    EXPECT_EQ(m.get_info().get_sensor_description(), "abc");

    const MetadataMagneticField copy(m);
    // A copy's base points into the copy's own record.
    EXPECT_EQ(base(copy).get_ulvo_c(), &copy.get_ulvo_c()->info.header);
    EXPECT_EQ(vendor_through_base(copy), 7U);
    EXPECT_EQ(copy.get_info().get_sensor_description(), "abc");

    MetadataMagneticField moved(std::move(m));
    EXPECT_EQ(base(moved).get_ulvo_c(), &record->info.header);
    // The moved-from object's base is null, and its getters throw the class's null-record error.
    EXPECT_EQ(base(m).get_ulvo_c(), nullptr);
    expect_null_error([&] { m.get_info(); }, "MetadataMagneticField");
    expect_null_error([&] { base(m).get_vendor_id(); }, "MetadataMagneticField");

    MetadataMagneticField assigned = magnetic({}, {0}, {});
    // Move assignment carries the record, with the base pointer pointing into it, over to the
    // target.
    assigned = std::move(moved);
    EXPECT_EQ(base(assigned).get_ulvo_c(), &record->info.header);
    EXPECT_EQ(base(moved).get_ulvo_c(), nullptr);

    // Borrowing another record, then none.
    Ulvo23MetadataMagneticField* other = magnetic_record(0, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    // Borrowing another record repoints the base at that record's header; vendor 1 comes from
    // info_11.
    assigned.reset_ulvo_c(other, false);
    EXPECT_EQ(base(assigned).get_ulvo_c(), &other->info.header);
    EXPECT_EQ(vendor_through_base(assigned), 1U);
    assigned.reset_ulvo_c(nullptr, false);
    EXPECT_EQ(base(assigned).get_ulvo_c(), nullptr);

    // Adopting with owner true hands other to this object to free; it was only borrowed before.
    const MetadataMagneticField adopted(other, true);
    EXPECT_EQ(base(adopted).get_ulvo_c(), &other->info.header);
    const MetadataGeneric empty(nullptr, false);
    EXPECT_EQ(base(empty).get_ulvo_c(), nullptr);
}

TEST(MetadataBase, InfoHoldingNoRecordIsRefused)
{
    TypeMetadataheader full = info(ULVO_METADATA_GENERIC, 1, "generic");
    TypeMetadataheader taken(std::move(full));
    // full was moved from, so its info holds no record and construction is refused.
    expect_null_error([&] { MetadataGeneric(std::move(full), TypeTimestamp(0), mounting()); }, "TypeMetadataheader");

    MetadataGeneric generic(std::move(taken), TypeTimestamp(0), mounting());
    // A refused set_info leaves the existing info and the message type unchanged.
    expect_null_error([&] { generic.set_info(TypeMetadataheader(nullptr, false)); }, "TypeMetadataheader");
    EXPECT_EQ(generic.get_info().get_sensor_description(), "generic");
    EXPECT_EQ(generic.get_message_type(), ULVO_METADATA_GENERIC);
}

// ---- MetadataMagneticField: the shared num_meas ------------------------------------------------

// What a magnetic-field object holds: num_meas, k and b as read, and storage
// exactly for what reads as non-empty.
void expect_holds(const MetadataMagneticField& m, std::size_t n, const std::vector<double>& k,
                  const std::vector<double>& b)
{
    // An empty k still has shape {0, 0}, and each array has storage exactly when it reads as
    // non-empty.
    EXPECT_EQ(m.get_num_meas(), n);
    EXPECT_EQ(m.get_k().shape(), k.empty() ? Shape({0, 0}) : Shape({n, n}));
    EXPECT_EQ(elements(m.get_k()), k);
    EXPECT_EQ(elements(m.get_b()), b);
    EXPECT_EQ(m.get_ulvo_c()->k != nullptr, !k.empty());
    EXPECT_EQ(m.get_ulvo_c()->b != nullptr, !b.empty());
}

TEST(MagneticFieldConstructor, TakesNumMeasFromKAndTheFirstNumMeasElementsOfB)
{
    // num_meas is k's order; b may hold exactly that many values or none.
    expect_holds(magnetic(ramp(9, 0.0), {3, 3}, ramp(3, 10.0)), 3, ramp(9, 0.0), ramp(3, 10.0));
    expect_holds(magnetic(ramp(9, 0.0), {3, 3}, {}), 3, ramp(9, 0.0), {});
    // A one-dimensional k has order 0, which drops both arrays.
    expect_holds(magnetic(ramp(9, 0.0), {9}, {}), 0, {}, {});  // one dimension: order 0
    expect_holds(magnetic({}, {0, 0}, {}), 0, {}, {});
    // A longer b gives its first num_meas elements; beside a k of order 0,
    // whatever b holds, neither array has storage.
    expect_holds(magnetic(ramp(9, 0.0), {3, 3}, ramp(4, 10.0)), 3, ramp(9, 0.0), ramp(3, 10.0));
    expect_holds(magnetic(ramp(9, 0.0), {9}, ramp(3, 10.0)), 0, {}, {});
    // Beside a k of order 0, b is ignored, so even 256 values raise no length error.
    expect_holds(magnetic({}, {0}, std::vector<double>(256)), 0, {}, {});

    struct Case {
        const char* name;
        std::vector<double> k;
        Shape k_shape;
        std::vector<double> b;
        const char* message;
    };
    const std::vector<Case> refused = {
        {"short b", ramp(9, 0.0), {3, 3}, ramp(2, 0.0),
         "MetadataMagneticField.b takes at least 3 elements (num_meas = 3) or none, not 2"},
        {"k of 2 by 3", ramp(6, 0.0), {2, 3}, ramp(3, 0.0),
         "MetadataMagneticField.k takes a square matrix, not one of shape {2, 3}"},
    };
    for (const Case& c : refused) {
        try {
            magnetic(c.k, c.k_shape, c.b);
            ADD_FAILURE() << c.name << ": taken";
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(std::string(error.what()), c.message) << c.name;
        }
    }
    // Order 256 does not fit the one-byte num_meas, so it is refused with length_error.
    EXPECT_THROW(magnetic(std::vector<double>(256 * 256), {256, 256}, {}), std::length_error);
}

TEST(MagneticFieldConstructor, Order255)
{
    const MetadataMagneticField m = magnetic(ramp(65025, 0.0), {255, 255}, ramp(255, 0.5));
    expect_holds(m, 255, ramp(65025, 0.0), ramp(255, 0.5));
    // The copy constructor keeps num_meas 255 with both arrays whole.
    expect_holds(MetadataMagneticField(m), 255, ramp(65025, 0.0), ramp(255, 0.5));
}

TEST(MagneticFieldSetters, KeepingNumMeasChangesOnlyTheirOwnArray)
{
    MetadataMagneticField m = magnetic(ramp(9, 0.0), {3, 3}, ramp(3, 10.0));
    m.set_k(array(ramp(9, 100.0), {3, 3}));
    expect_holds(m, 3, ramp(9, 100.0), ramp(3, 10.0));
    m.set_b(array(ramp(3, 200.0)));
    expect_holds(m, 3, ramp(9, 100.0), ramp(3, 200.0));
    // b is counted by elements, so a 3-by-1 shape is accepted.
    m.set_b(array(ramp(3, 300.0), {3, 1}));  // any shape of three elements
    expect_holds(m, 3, ramp(9, 100.0), ramp(3, 300.0));
}

TEST(MagneticFieldSetters, ChangingNumMeasReleasesTheOtherArray)
{
    MetadataMagneticField m = magnetic(ramp(9, 0.0), {3, 3}, ramp(3, 10.0));
    // Setting a b of 4 makes num_meas 4, and the 3-by-3 k no longer fits, so it is released;
    // unlike the constructor, the setter does not cut b down.
    m.set_b(array(ramp(4, 20.0)));
    expect_holds(m, 4, {}, ramp(4, 20.0));
    // A 2-by-2 k sets num_meas to 2 and releases the b of 4.
    m.set_k(array(ramp(4, 0.0), {2, 2}));
    expect_holds(m, 2, ramp(4, 0.0), {});
    m.set_b(array(ramp(2, 30.0)));
    expect_holds(m, 2, ramp(4, 0.0), ramp(2, 30.0));
    m.set_k(array(ramp(9, 0.0)));  // one dimension empties both
    expect_holds(m, 0, {}, {});

    MetadataMagneticField emptied = magnetic(ramp(9, 0.0), {3, 3}, ramp(3, 10.0));
    // A b of shape {0} sets num_meas to 0 and releases k as well.
    emptied.set_b(xt::pyarray<double>({0}));
    expect_holds(emptied, 0, {}, {});
}

TEST(MagneticFieldSetters, RefusedArgumentsChangeNothing)
{
    MetadataMagneticField m = magnetic(ramp(9, 0.0), {3, 3}, ramp(3, 10.0));
    // A non-square k is invalid_argument; sizes past 255 (a 256-by-256 k, or b of 256 in any
    // shape) are length_error.
    EXPECT_THROW(m.set_k(array(ramp(6, 0.0), {2, 3})), std::invalid_argument);
    EXPECT_THROW(m.set_k(xt::pyarray<double>({256, 256})), std::length_error);
    EXPECT_THROW(m.set_b(xt::pyarray<double>({256})), std::length_error);
    EXPECT_THROW(m.set_b(xt::pyarray<double>({16, 16})), std::length_error);
    // After every refusal, num_meas, k and b are as before.
    expect_holds(m, 3, ramp(9, 0.0), ramp(3, 10.0));
}

TEST(MagneticFieldCopy, TakesNumMeasFromK)
{
    const std::vector<double> k = ramp(9, 0.0);
    const std::vector<double> b = ramp(3, 10.0);

    // k without b: the copy keeps k.
    const MetadataMagneticField k_only(magnetic_record(3, k.data(), nullptr), true);
    // A record with only k copies with num_meas 3 and k kept.
    expect_holds(MetadataMagneticField(k_only), 3, k, {});

    // b without k: k reads empty, so the copy has num_meas 0 and neither.
    const MetadataMagneticField b_only(magnetic_record(3, nullptr, b.data()), true);
    // The object reports num_meas 3 with k empty, straight from the record.
    expect_holds(b_only, 3, {}, b);
    MetadataMagneticField assigned = magnetic(k, {3, 3}, b);
    assigned = b_only;
    // Copy assignment takes num_meas from the empty k, giving 0 and dropping b.
    expect_holds(assigned, 0, {}, {});

    // The same for what a setter leaves: b of 4 beside no k.
    MetadataMagneticField set = magnetic(k, {3, 3}, b);
    set.set_b(array(ramp(4, 0.0)));
    // The setter left num_meas 4 with no k, so the copy again has 0.
    expect_holds(MetadataMagneticField(set), 0, {}, {});

    // A count without storage copies as empty.
    const MetadataMagneticField neither(magnetic_record(3, nullptr, nullptr), true);
    // A count with neither array copies as empty with num_meas 0.
    expect_holds(MetadataMagneticField(neither), 0, {}, {});
}

}  // namespace
