// The satellite-navigation measurements: MeasurementSatnav, MeasurementSatnavSubframe
// and MeasurementSatnavWithSvData. Their C layout; lists of observations whose
// elements own their integrity lists, deep-copied and released exactly once;
// and the one count num_signals_tracked of MeasurementSatnavWithSvData, set by
// obs and kept by sv_data, which holds exactly that many records or none.
// Every test leaves storage for the leak checker of the sanitizer run to find.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <xtensor/xadapt.hpp>
#include <xtensor/xarray.hpp>

#include "support/c_layout.hpp"
#include "support/python_interpreter.hpp"
#include "ulvo23_xtensor/ulvo23_xtensor.hpp"

namespace {

using namespace ulvo23_xtensor;

// ---- C layout --------------------------------------------------------------------------------

using Satnav = Ulvo23MeasurementSatnav;
using Subframe = Ulvo23MeasurementSatnavSubframe;
using WithSvData = Ulvo23MeasurementSatnavWithSvData;

// The C record of MeasurementSatnav is expected to hold these fields in this order between the
// common message head and the trailing integrity list; num_signals_tracked is the count that sizes
// obs.
RECORD_LAYOUT(Satnav, LAYOUT_MESSAGE_HEAD, LAYOUT_FIELD(receiver_clock_time, Ulvo23TypeSatnavTime),
              LAYOUT_FIELD(num_signal_types, std::uint16_t), LAYOUT_FIELD(num_signals_tracked, std::uint16_t),
              LAYOUT_FIELD(obs, Ulvo23TypeSatnavObs*), LAYOUT_INTEGRITY);
// num_bytes is the count that sizes data_vector, whose elements are signed bytes. The tests check
// that signedness by reading back -128 and 127.
RECORD_LAYOUT(Subframe, LAYOUT_MESSAGE_HEAD, LAYOUT_FIELD(gnss_message_id, std::int64_t),
              LAYOUT_FIELD(prn, std::int32_t), LAYOUT_FIELD(satellite_system, Ulvo23TypeSatnavSatelliteSystem),
              LAYOUT_FIELD(freq_slot_id, std::int32_t), LAYOUT_FIELD(num_bytes, std::uint16_t),
              LAYOUT_FIELD(data_vector, std::int8_t*), LAYOUT_INTEGRITY);
// Same fields as Satnav plus sv_data. The one num_signals_tracked sizes both obs and sv_data,
// which is the rule the object tests below exercise.
RECORD_LAYOUT(WithSvData, LAYOUT_MESSAGE_HEAD, LAYOUT_FIELD(receiver_clock_time, Ulvo23TypeSatnavTime),
              LAYOUT_FIELD(num_signal_types, std::uint16_t), LAYOUT_FIELD(num_signals_tracked, std::uint16_t),
              LAYOUT_FIELD(obs, Ulvo23TypeSatnavObs*), LAYOUT_FIELD(sv_data, Ulvo23TypeSatnavSvData*),
              LAYOUT_INTEGRITY);

// The headers below carry these message types, so a renumbered enum fails the build here instead
// of producing a confusing mismatch in a test.
static_assert(ULVO_MEASUREMENT_SATNAV == 40 && ULVO_MEASUREMENT_SATNAV_SUBFRAME == 41 &&
              ULVO_MEASUREMENT_SATNAV_WITH_SV_DATA == 42);

// ---- records -----------------------------------------------------------------------------------

const Ulvo23TypeHeader header_40 = {ULVO_MEASUREMENT_SATNAV, 1, 2, 3, 4};
// Same four header values as header_40, but typed as the with-sv-data message for the WithSvData
// records.
const Ulvo23TypeHeader header_42 = {ULVO_MEASUREMENT_SATNAV_WITH_SV_DATA, 1, 2, 3, 4};
const Ulvo23TypeTimestamp time_5 = {5};
// The copies read back week_number 2100 and seconds_of_week 604801.5. That shows the nested time
// struct is carried whole through new, copy and free.
const Ulvo23TypeSatnavTime clock_time = {2100, 604801.5, ULVO_TYPE_SATNAV_TIME_TIME_REFERENCE_TIME_GALILEO};
const Ulvo23TypeSatnavSatelliteSystem galileo = {ULVO_TYPE_SATNAV_SATELLITE_SYSTEM_SATELLITE_SYSTEM_SYS_GALILEO};
const Ulvo23TypeSatnavSignalDescriptor l1c = {ULVO_TYPE_SATNAV_SIGNAL_DESCRIPTOR_SIGNAL_DESCRIPTOR_L1C};

// A heap observation record whose integrity list holds `values` (count and no
// storage when `values` is empty and `count` is given).
Ulvo23TypeSatnavObs* obs_record(std::int16_t prn, const std::vector<double>& values)
{
    // When values is empty, entries.data() may be null, and the count passed below is then 0.
    std::vector<Ulvo23TypeIntegrity> entries;
    for (double value : values) {
        entries.push_back({ULVO_TYPE_INTEGRITY_INTEGRITY_METHOD_RESERVED, value});
    }
    // Every other field is fixed, so only prn and the integrity list tell two records apart, and
    // those are all expect_own_observations compares.
    return ulvo23_type_satnav_obs_new(&galileo, &l1c, prn, 1.5e9, 2.2e7, 0.5F,
                                      ULVO_TYPE_SATNAV_OBS_PSEUDORANGE_RATE_TYPE_PSR_RATE_DOPPLER, 1.0, 0.25F, 3.0, 0.125F,
                                      45.0F, 7, ULVO_TYPE_SATNAV_OBS_IONO_CORRECTION_SOURCE_MODELED, true, false, true,
                                      static_cast<std::uint8_t>(values.size()), entries.data());
}

// Two observations owning integrity lists of 2 and 1 entries, laid out one
// after the other as `_new` reads them; release with release_sources.
struct SourceObservations {
    // Integrity entries 0.5 and 0.25 on the first, 8.0 on the second. The negative prn shows that
    // the signed 16-bit field survives a copy.
    Ulvo23TypeSatnavObs* first = obs_record(11, {0.5, 0.25});
    Ulvo23TypeSatnavObs* second = obs_record(-12, {8.0});
    // These are by-value struct copies, so their integrity pointers still point into the heap
    // records' lists. The array is only valid until release_sources and must never be freed
    // itself.
    Ulvo23TypeSatnavObs list[2] = {*first, *second};

    // Setting both pointers to null means that, after an explicit release, the destructor passes
    // null instead of the addresses already freed.
    void release_sources()
    {
        ulvo23_type_satnav_obs_free(first);
        ulvo23_type_satnav_obs_free(second);
        first = second = nullptr;
    }
    ~SourceObservations() { release_sources(); }
};

// Checks the prns, integrity counts and values of a two-element obs list. A non-null second list
// is checked for different integrity pointers, which proves a deep copy. Null is passed once the
// other list's storage is gone, so the check never touches freed memory.
void expect_own_observations(const Ulvo23TypeSatnavObs* obs, const Ulvo23TypeSatnavObs* not_shared_with)
{
    ASSERT_NE(obs, nullptr);
    EXPECT_EQ(obs[0].prn, 11);
    EXPECT_EQ(obs[1].prn, -12);
    ASSERT_EQ(obs[0].num_integrity, 2);
    ASSERT_EQ(obs[1].num_integrity, 1);
    EXPECT_EQ(obs[0].integrity[1].integrity_value, 0.25);
    EXPECT_EQ(obs[1].integrity[0].integrity_value, 8.0);
    EXPECT_EQ(obs[0].satellite_system.satellite_system, galileo.satellite_system);
    if (not_shared_with != nullptr) {
        EXPECT_NE(obs[0].integrity, not_shared_with[0].integrity);
        EXPECT_NE(obs[1].integrity, not_shared_with[1].integrity);
    }
}

// The record, then its copy, must each own their elements. Freeing the sources, then the record,
// leaves the survivor readable, and the sanitizer run reports any double release or leak.
TEST(SatnavRecords, ObservationListsAreDeepCopiesReleasedOnce)
{
    SourceObservations sources;
    // Arguments 3 and 2 are num_signal_types and num_signals_tracked. The trailing 0 and nullptr
    // give an empty integrity list.
    Satnav* record = ulvo23_measurement_satnav_new(&header_40, &time_5, &clock_time, 3, 2, sources.list, 0, nullptr);
    ASSERT_NE(record, nullptr);
    expect_own_observations(record->obs, sources.list);
    sources.release_sources();  // the record keeps its own elements and their lists
    expect_own_observations(record->obs, nullptr);
    EXPECT_EQ(record->num_signal_types, 3);
    EXPECT_EQ(record->receiver_clock_time.seconds_of_week, 604801.5);

    // The copy is checked against the live record first, for distinct pointers, and then again
    // after the record is freed.
    Satnav* copy = ulvo23_measurement_satnav_copy(record);
    ASSERT_NE(copy, nullptr);
    expect_own_observations(copy->obs, record->obs);
    ulvo23_measurement_satnav_free(record);
    expect_own_observations(copy->obs, nullptr);
    ulvo23_measurement_satnav_free(copy);
    // Both release functions are expected to accept null without failing.
    ulvo23_measurement_satnav_free(nullptr);
    ulvo23_measurement_satnav_free_members(nullptr);
}

TEST(SatnavRecords, CountsWithoutStorageAreKept)
{
    SourceObservations sources;
    // num_signal_types is a value of its own beside a count of 10 without storage.
    Satnav* counted = ulvo23_measurement_satnav_new(&header_40, &time_5, &clock_time, 3, 10, nullptr, 0, nullptr);
    ASSERT_NE(counted, nullptr);
    Satnav* counted_copy = ulvo23_measurement_satnav_copy(counted);
    ulvo23_measurement_satnav_free(counted);
    EXPECT_EQ(counted_copy->num_signal_types, 3);
    EXPECT_EQ(counted_copy->num_signals_tracked, 10);
    EXPECT_EQ(counted_copy->obs, nullptr);
    ulvo23_measurement_satnav_free(counted_copy);

    // A count of 0 makes no storage even when a list is passed, so sources.list is ignored here.
    Satnav* none = ulvo23_measurement_satnav_new(&header_40, &time_5, &clock_time, 0, 0, sources.list, 0, nullptr);
    EXPECT_EQ(none->obs, nullptr);
    ulvo23_measurement_satnav_free(none);
}

TEST(SatnavRecords, SvDataAbsentThroughCopyAndFree)
{
    SourceObservations sources;
    // Observations with a null sv_data pointer: sv_data stays absent in the record and in its
    // copy.
    WithSvData* record = ulvo23_measurement_satnav_with_sv_data_new(&header_42, &time_5, &clock_time, 1, 2,
                                                                     sources.list, nullptr, 0, nullptr);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->sv_data, nullptr);
    WithSvData* copy = ulvo23_measurement_satnav_with_sv_data_copy(record);
    ulvo23_measurement_satnav_with_sv_data_free(record);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->num_signals_tracked, 2);
    EXPECT_EQ(copy->sv_data, nullptr);
    expect_own_observations(copy->obs, sources.list);
    ulvo23_measurement_satnav_with_sv_data_free(copy);

    // Space-vehicle data without observations: the same, the other way round.
    Ulvo23TypeSatnavSvData* vehicle = ulvo23_type_satnav_sv_data_new(
        5, &galileo, ULVO_TYPE_SATNAV_SV_DATA_EPHEMERIS_TYPE_GPS_LNAV, &clock_time,
        ULVO_TYPE_SATNAV_SV_DATA_COORDINATE_FRAME_ECEF, nullptr, nullptr, 1e-4, 1e-9,
        ULVO_TYPE_SATNAV_SV_DATA_GROUP_DELAY_ENUM_TGD_LNAV, nullptr);
    // Two by-value copies of one vehicle. Only prn and sv_data_time are read from them later,
    // after the heap record is freed.
    const Ulvo23TypeSatnavSvData vehicles[2] = {*vehicle, *vehicle};
    ulvo23_type_satnav_sv_data_free(vehicle);
    // Count 2 with no observations but two vehicles: the record stores sv_data alone.
    WithSvData* data_only = ulvo23_measurement_satnav_with_sv_data_new(&header_42, &time_5, &clock_time, 1, 2, nullptr,
                                                                        vehicles, 0, nullptr);
    WithSvData* data_only_copy = ulvo23_measurement_satnav_with_sv_data_copy(data_only);
    ulvo23_measurement_satnav_with_sv_data_free(data_only);
    EXPECT_EQ(data_only_copy->obs, nullptr);
    ASSERT_NE(data_only_copy->sv_data, nullptr);
    // Element 1 is read, so both entries were copied and not just the first.
    EXPECT_EQ(data_only_copy->sv_data[1].prn, 5);
    EXPECT_EQ(data_only_copy->sv_data[1].sv_data_time.week_number, 2100);
    ulvo23_measurement_satnav_with_sv_data_free(data_only_copy);
}

TEST(SatnavRecords, SubframeKeepsSignedBytesAndWideMessageIds)
{
    // The bytes span both ends of int8_t and the values around zero.
    const std::int8_t bytes[4] = {-128, -1, 0, 127};
    const Ulvo23TypeHeader header_41 = {ULVO_MEASUREMENT_SATNAV_SUBFRAME, 0, 0, 0, 0};
    // The message id -(2^40) - 3 = -1099511627779 does not fit in 32 bits, so it is only kept if
    // the field is truly 64-bit. Then comes prn -7, freq_slot_id -2 and num_bytes 4.
    Subframe* record = ulvo23_measurement_satnav_subframe_new(&header_41, &time_5, -(std::int64_t{1} << 40) - 3, -7,
                                                             &galileo, -2, 4, bytes, 0, nullptr);
    ASSERT_NE(record, nullptr);
    Subframe* copy = ulvo23_measurement_satnav_subframe_copy(record);
    ulvo23_measurement_satnav_subframe_free(record);
    EXPECT_EQ(copy->gnss_message_id, -(std::int64_t{1} << 40) - 3);
    EXPECT_EQ(copy->freq_slot_id, -2);
    ASSERT_EQ(copy->num_bytes, 4);
    // Compares all four bytes, so none was widened or sign-flipped on the way.
    EXPECT_TRUE(std::equal(bytes, bytes + 4, copy->data_vector));
    ulvo23_measurement_satnav_subframe_free(copy);
}

// ---- objects -----------------------------------------------------------------------------------

TypeSatnavObs observation(short prn, std::size_t num_integrity)
{
    // Every integrity entry carries the prn as its value. A read-back entry therefore shows which
    // observation it came from, for example 22.0 for prn 22.
    return TypeSatnavObs(TypeSatnavSatelliteSystem(ULVO_TYPE_SATNAV_SATELLITE_SYSTEM_SATELLITE_SYSTEM_SYS_GPS),
                         TypeSatnavSignalDescriptor(ULVO_TYPE_SATNAV_SIGNAL_DESCRIPTOR_SIGNAL_DESCRIPTOR_L5Q), prn, 1.0,
                         2.0, 0.1F, ULVO_TYPE_SATNAV_OBS_PSEUDORANGE_RATE_TYPE_PSR_RATE_DELTA_RANGE, 3.0, 0.2F, 4.0,
                         0.3F, 40.0F, 9, ULVO_TYPE_SATNAV_OBS_IONO_CORRECTION_SOURCE_MEASURED, false, true, false,
                         std::vector<TypeIntegrity>(num_integrity,
                                                    TypeIntegrity(ULVO_TYPE_INTEGRITY_INTEGRITY_METHOD_RESERVED, prn)));
}

TypeSatnavSvData vehicle(short prn)
{
    // Fixed scalars and small position, velocity and coefficient arrays; only the prn varies
    // between calls.
    return TypeSatnavSvData(prn, TypeSatnavSatelliteSystem(ULVO_TYPE_SATNAV_SATELLITE_SYSTEM_SATELLITE_SYSTEM_SYS_GPS),
                            ULVO_TYPE_SATNAV_SV_DATA_EPHEMERIS_TYPE_GPS_CNAV,
                            TypeSatnavTime(2000, 0.5, ULVO_TYPE_SATNAV_TIME_TIME_REFERENCE_TIME_GPS),
                            ULVO_TYPE_SATNAV_SV_DATA_COORDINATE_FRAME_ITRF,
                            xt::pyarray<double>(xt::xarray<double>{1.0, 2.0, 3.0}),
                            xt::pyarray<double>(xt::xarray<double>{4.0, 5.0, 6.0}), 1e-4, 1e-9,
                            ULVO_TYPE_SATNAV_SV_DATA_GROUP_DELAY_ENUM_TGD_LNAV,
                            xt::pyarray<float>(xt::xarray<float>{1.0F, 2.0F, 3.0F, 4.0F}));
}

// Observations with prn first, first + 1, ..., each owning 1 to 3 integrity entries.
std::vector<TypeSatnavObs> observations(std::size_t count, short first)
{
    std::vector<TypeSatnavObs> list;
    for (std::size_t i = 0; i < count; ++i) {
        // The entry count cycles through i % 3 + 1. For example, observations(3, 20) gives prns
        // 20, 21, 22 with 1, 2 and 3 entries.
        list.push_back(observation(static_cast<short>(first + i), i % 3 + 1));
    }
    return list;
}

std::vector<TypeSatnavSvData> vehicles(std::size_t count, short first)
{
    std::vector<TypeSatnavSvData> list;
    for (std::size_t i = 0; i < count; ++i) {
        list.push_back(vehicle(static_cast<short>(first + i)));
    }
    return list;
}

// Works for any wrapper with get_prn, so it serves both observation and vehicle lists.
template <class Wrapper>
std::vector<int> prns(const std::vector<Wrapper>& list)
{
    std::vector<int> out;
    for (const Wrapper& element : list) {
        out.push_back(element.get_prn());
    }
    return out;
}

std::vector<int> ramp(std::size_t count, int first)
{
    // For example, ramp(3, 20) is {20, 21, 22}, the form prns() returns.
    std::vector<int> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = first + static_cast<int>(i);
    }
    return out;
}

// One element more than a 16-bit count holds. The length is refused before any
// element is read, so elements holding no record will do.
template <class Wrapper>
std::vector<Wrapper> too_many()
{
    std::vector<Wrapper> list;
    // Reserving up front means the vector never reallocates, so no wrapper holding a null record
    // is ever moved or copied.
    list.reserve(65536);
    for (std::size_t i = 0; i < 65536; ++i) {
        list.emplace_back(nullptr, true);
    }
    return list;
}

TypeHeader header(Ulvo23MessageType type)
{
    return TypeHeader(type, 1, 2, 3, 4);
}

TypeSatnavTime receiver_clock()
{
    // Values that differ from the record clock_time, so the object tests cannot pass by reading
    // the C constants.
    return TypeSatnavTime(10, 604900.0, ULVO_TYPE_SATNAV_TIME_TIME_REFERENCE_TIME_BEIDOU);
}

MeasurementSatnavWithSvData with_sv_data(std::vector<TypeSatnavObs> obs, std::vector<TypeSatnavSvData> sv_data)
{
    // num_signal_types is 7 and the integrity list is empty. No count is passed, so
    // num_signals_tracked must come from obs.
    return MeasurementSatnavWithSvData(header(ULVO_MEASUREMENT_SATNAV_WITH_SV_DATA), TypeTimestamp(5),
                                       receiver_clock(), 7, std::move(obs), std::move(sv_data), {});
}

// What a MeasurementSatnavWithSvData reads: its count and the prns of its two
// lists; and whether its record has sv_data storage.
struct Reading {
    unsigned short count;
    std::vector<int> obs;
    std::vector<int> sv_data;
    // Separates a null sv_data pointer from storage that happens to read as empty.
    bool sv_data_stored;

    // Gives EXPECT_EQ a whole-state comparison, and the printers below make a failing Reading
    // readable.
    bool operator==(const Reading& other) const
    {
        return count == other.count && obs == other.obs && sv_data == other.sv_data &&
               sv_data_stored == other.sv_data_stored;
    }
};

std::ostream& operator<<(std::ostream& out, const std::vector<int>& values)
{
    out << "{";
    for (int value : values) {
        out << " " << value;
    }
    return out << " }";
}

std::ostream& operator<<(std::ostream& out, const Reading& r)
{
    return out << "count " << r.count << ", obs " << r.obs << ", sv_data " << r.sv_data
               << (r.sv_data_stored ? " (stored)" : " (none)");
}

Reading reading(const MeasurementSatnavWithSvData& m)
{
    // Reads through the getters and then looks at the C record for the storage flag.
    return {m.get_num_signals_tracked(), prns(m.get_obs()), prns(m.get_sv_data()),
            m.get_ulvo_c()->sv_data != nullptr};
}

TEST(MeasurementSatnavObject, ObservationsOwningIntegrityAreIndependentCopies)
{
    std::vector<TypeSatnavObs> arguments = observations(3, 20);
    // arguments is passed as an lvalue, so the changes made to it below show whether the message
    // kept copies.
    MeasurementSatnav m(header(ULVO_MEASUREMENT_SATNAV), TypeTimestamp(5), receiver_clock(), 2, arguments,
                        {TypeIntegrity(ULVO_TYPE_INTEGRITY_INTEGRITY_METHOD_RESERVED, 0.5)});
    EXPECT_EQ(m.get_num_signal_types(), 2);
    EXPECT_EQ(m.get_num_signals_tracked(), 3);
    EXPECT_EQ(m.get_num_integrity(), 1);
    // Different integrity pointers show that each element's list was duplicated, not shared.
    EXPECT_NE(m.get_ulvo_c()->obs[0].integrity, arguments[0].get_ulvo_c()->integrity);
    // Changing, emptying and then destroying the argument list must leave the message's three
    // observations as they were.
    arguments[0].set_prn(99);
    arguments[0].set_integrity({});
    arguments.clear();
    std::vector<TypeSatnavObs> read = m.get_obs();
    EXPECT_EQ(prns(read), ramp(3, 20));
    EXPECT_EQ(read[0].get_num_integrity(), 1);
    EXPECT_EQ(read[2].get_num_integrity(), 3);
    // The prn 22 observation has 3 entries, each valued 22.0.
    EXPECT_EQ(read[2].get_integrity()[2].get_integrity_value(), 22.0);
    // get_obs hands out copies, so emptying one's integrity list leaves the message's second
    // observation with its 2 entries.
    read[1].set_integrity({});
    EXPECT_EQ(m.get_obs()[1].get_num_integrity(), 2);

    // num_signal_types is a separate value and never touches the count or the list.
    m.set_num_signal_types(5);
    EXPECT_EQ(m.get_num_signals_tracked(), 3);
    EXPECT_EQ(prns(m.get_obs()), ramp(3, 20));

    // A copy owns its own elements; replacing the source's releases only those.
    const MeasurementSatnav copy(m);
    // Two replacements in a row release first the original three elements and then the single one.
    // The copy, which owns its own, is unaffected.
    m.set_obs(observations(1, 40));
    m.set_obs(observations(2, 50));
    EXPECT_EQ(prns(copy.get_obs()), ramp(3, 20));
    EXPECT_EQ(copy.get_obs()[1].get_num_integrity(), 2);
    // The copy was taken after set_num_signal_types(5), so it carries 5.
    EXPECT_EQ(copy.get_num_signal_types(), 5);
    EXPECT_EQ(prns(m.get_obs()), ramp(2, 50));
    // An empty list sets the count to 0 and leaves no storage.
    m.set_obs({});
    EXPECT_EQ(m.get_num_signals_tracked(), 0);
    EXPECT_EQ(m.get_ulvo_c()->obs, nullptr);

    // The copy of a record with a count but no observations has neither.
    MeasurementSatnav counted(ulvo23_measurement_satnav_new(&header_40, &time_5, &clock_time, 1, 4, nullptr, 0, nullptr),
                              true);
    // A copy is rebuilt from what get_obs reads. Count 4 with no observations therefore copies as
    // count 0.
    EXPECT_EQ(MeasurementSatnav(counted).get_num_signals_tracked(), 0);
}

TEST(MeasurementSatnavWithSvDataObject, ConstructorTakesTheCountFromObs)
{
    struct Case {
        std::size_t obs;
        std::size_t sv_data;
        Reading expected;
    };
    // The count always equals the observation length. sv_data is kept only when it has exactly
    // that many entries, and is otherwise empty with no storage.
    const std::vector<Case> cases = {
        {3, 3, {3, ramp(3, 1), ramp(3, 101), true}},
        {3, 0, {3, ramp(3, 1), {}, false}},
        {0, 0, {0, {}, {}, false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(reading(with_sv_data(observations(c.obs, 1), vehicles(c.sv_data, 101))), c.expected)
            << c.obs << " and " << c.sv_data;
    }

    // Lengths of 2 and 4 against a count of 3 are refused, as is 1 vehicle without observations,
    // where the count is 0.
    const std::vector<std::pair<std::size_t, std::size_t>> refused = {{3, 2}, {3, 4}, {0, 1}};
    for (const auto& [obs, sv_data] : refused) {
        try {
            with_sv_data(observations(obs, 1), vehicles(sv_data, 101));
            ADD_FAILURE() << obs << " and " << sv_data << ": taken";
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(std::string(error.what()), "MeasurementSatnavWithSvData.sv_data takes " + std::to_string(obs) +
                                                     " entries (num_signals_tracked = " + std::to_string(obs) +
                                                     ") or none, not " + std::to_string(sv_data));
        }
    }
    // 65536 observations overflow the 16-bit count, which is a length_error and not an
    // invalid_argument.
    EXPECT_THROW(with_sv_data(too_many<TypeSatnavObs>(), {}), std::length_error);
    // 256 integrity entries are refused with length_error, as too many for that list's count.
    EXPECT_THROW(MeasurementSatnavWithSvData(
                     header(ULVO_MEASUREMENT_SATNAV_WITH_SV_DATA), TypeTimestamp(5), receiver_clock(), 7, {}, {},
                     std::vector<TypeIntegrity>(256, TypeIntegrity(ULVO_TYPE_INTEGRITY_INTEGRITY_METHOD_RESERVED, 0))),
                 std::length_error);
}

TEST(MeasurementSatnavWithSvDataObject, SetObsKeepsSvDataOnlyWhileTheCountStays)
{
    struct Case {
        std::size_t length;
        Reading expected;
    };
    // Only a new list of the same length, 3, keeps sv_data. Any other length, 0 included, drops it
    // and frees its storage.
    const std::vector<Case> cases = {
        {3, {3, ramp(3, 50), ramp(3, 101), true}},
        {2, {2, ramp(2, 50), {}, false}},
        {5, {5, ramp(5, 50), {}, false}},
        {0, {0, {}, {}, false}},
    };
    for (const Case& c : cases) {
        // A fresh message per case, so each starts from three observations and three vehicles.
        MeasurementSatnavWithSvData m = with_sv_data(observations(3, 1), vehicles(3, 101));
        m.set_obs(observations(c.length, 50));
        EXPECT_EQ(reading(m), c.expected) << c.length;
        // set_obs never touches num_signal_types, which stays at the 7 that with_sv_data set.
        EXPECT_EQ(m.get_num_signal_types(), 7);
    }
}

TEST(MeasurementSatnavWithSvDataObject, SetSvDataNeverChangesTheCount)
{
    MeasurementSatnavWithSvData m = with_sv_data(observations(3, 1), {});
    m.set_sv_data(vehicles(3, 201));
    EXPECT_EQ(reading(m), (Reading{3, ramp(3, 1), ramp(3, 201), true}));

    // A snapshot to show that each refused call below leaves the message exactly as it was.
    const Reading full = reading(m);
    for (std::size_t length : {std::size_t{1}, std::size_t{2}, std::size_t{4}}) {
        try {
            m.set_sv_data(vehicles(length, 301));
            ADD_FAILURE() << length << " taken";
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(std::string(error.what()),
                      "MeasurementSatnavWithSvData.sv_data takes 3 entries (num_signals_tracked = 3) or none, not " +
                          std::to_string(length));
        }
        EXPECT_EQ(reading(m), full);
    }
    // An oversized list fails the 16-bit length check first, with length_error, before any
    // comparison against the count.
    EXPECT_THROW(m.set_sv_data(too_many<TypeSatnavSvData>()), std::length_error);
    EXPECT_EQ(reading(m), full);

    // An empty list is always taken. It frees the vehicles and keeps the count at 3.
    m.set_sv_data({});
    EXPECT_EQ(reading(m), (Reading{3, ramp(3, 1), {}, false}));

    // Four signals: observations first, then their space-vehicle data.
    m.set_obs(observations(4, 11));
    m.set_sv_data(vehicles(4, 111));
    EXPECT_EQ(reading(m), (Reading{4, ramp(4, 11), ramp(4, 111), true}));

    // With no observations the count is 0: only an empty list is taken.
    m.set_obs({});
    EXPECT_THROW(m.set_sv_data(vehicles(1, 1)), std::invalid_argument);
    m.set_sv_data({});
    EXPECT_EQ(reading(m), (Reading{0, {}, {}, false}));
}

TEST(MeasurementSatnavWithSvDataObject, CopiesFollowTheObservations)
{
    // Observations without space-vehicle data: the copy holds the same.
    const MeasurementSatnavWithSvData obs_only = with_sv_data(observations(2, 1), {});
    // Copy construction from observations with no vehicles gives the same reading and no sv_data
    // storage.
    MeasurementSatnavWithSvData copy(obs_only);
    EXPECT_EQ(reading(copy), (Reading{2, ramp(2, 1), {}, false}));

    const MeasurementSatnavWithSvData full = with_sv_data(observations(3, 1), vehicles(3, 101));
    // Copy assignment over a message holding two observations takes all of full's state.
    copy = full;
    EXPECT_EQ(reading(copy), reading(full));
    // The third observation's integrity list is a separate allocation in the copy.
    EXPECT_NE(copy.get_ulvo_c()->obs[2].integrity, full.get_ulvo_c()->obs[2].integrity);

    // A native record with a count and space-vehicle data but no observations:
    // the copy has count 0 and no lists.
    const Ulvo23TypeSatnavSvData* stored = full.get_ulvo_c()->sv_data;
    // Count 3, no observations, and the three vehicles stored in full's record. The wrapper reads
    // the count and vehicles as given.
    MeasurementSatnavWithSvData headless(ulvo23_measurement_satnav_with_sv_data_new(
                                             &header_42, &time_5, &clock_time, 1, 3, nullptr, stored, 0, nullptr),
                                         true);
    EXPECT_EQ(reading(headless), (Reading{3, {}, ramp(3, 101), true}));
    copy = headless;
    // A copy rebuilds from the observations, which read as empty. So the count becomes 0, and
    // vehicles that no longer match that count are dropped.
    EXPECT_EQ(reading(copy), (Reading{0, {}, {}, false}));
    EXPECT_EQ(copy.get_ulvo_c()->obs, nullptr);
}

TEST(MeasurementSatnavSubframeObject, SignedBytesAndWideMessageIds)
{
    const std::vector<signed char> bytes = {-128, -1, 0, 1, 2, 127};
    // The id is the smallest long long. The data is a 2 by 3 array, taken as six bytes in order.
    MeasurementSatnavSubframe m(header(ULVO_MEASUREMENT_SATNAV_SUBFRAME), TypeTimestamp(5),
                                std::numeric_limits<long long>::min(), -3,
                                TypeSatnavSatelliteSystem(ULVO_TYPE_SATNAV_SATELLITE_SYSTEM_SATELLITE_SYSTEM_SYS_IRNSS),
                                -7, xt::pyarray<signed char>(xt::adapt(bytes, {2, 3})), {});
    // num_bytes is the element count of the array regardless of its shape, and the getter returns
    // it flat.
    EXPECT_EQ(m.get_num_bytes(), 6);
    const xt::pyarray<signed char> read = m.get_data_vector();
    ASSERT_EQ(read.dimension(), 1U);
    ASSERT_EQ(read.size(), 6U);
    std::vector<signed char> values(6);
    read.copy_to(values.data());
    EXPECT_EQ(values, bytes);
    EXPECT_EQ(m.get_gnss_message_id(), std::numeric_limits<long long>::min());
    m.set_gnss_message_id(std::int64_t{1} << 40);
    // The copy constructor keeps an id above the 32-bit range.
    EXPECT_EQ(MeasurementSatnavSubframe(m).get_gnss_message_id(), std::int64_t{1} << 40);

    // 256 by 256 is 65536 bytes, one more than a 16-bit num_bytes holds. It is refused with
    // nothing changed.
    EXPECT_THROW(m.set_data_vector(xt::pyarray<signed char>({256, 256})), std::length_error);
    EXPECT_EQ(m.get_num_bytes(), 6);
    // A zero-length array empties the vector and frees its storage.
    m.set_data_vector(xt::pyarray<signed char>({0}));
    EXPECT_EQ(m.get_num_bytes(), 0);
    EXPECT_EQ(m.get_ulvo_c()->data_vector, nullptr);
}

}  // namespace
