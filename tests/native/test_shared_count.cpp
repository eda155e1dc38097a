// Counts shared by several arrays, matrices and lists: the records of the
// time measurements, MeasurementTime (num_obs sizing clock_id, elapsed_nsec,
// elapsed_attosec and the square covariance), and the support the wrapper
// classes share for such counts, lists and counts kept by a member included.
// Every test leaves storage for the leak checker of the sanitizer run to find.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <xtensor/xadapt.hpp>

#include "support/python_interpreter.hpp"
#include "ulvo23_xtensor/support.hpp"
#include "ulvo23_xtensor/ulvo23_xtensor.hpp"

namespace {

using namespace ulvo23_xtensor;
using Shape = std::vector<std::size_t>;

constexpr long long int64_min = std::numeric_limits<long long>::min();
constexpr long long int64_max = std::numeric_limits<long long>::max();

const Ulvo23TypeHeader header_46 = {ULVO_MEASUREMENT_TIME, 1, 2, 3, 4};
const Ulvo23TypeTimestamp time_5 = {5};

// With no shape given, the values form one dimension. The pyarray is assigned from the adapted
// local vector, so it holds its own elements.
template <class T>
xt::pyarray<T> array(std::vector<T> values, Shape shape = {})
{
    if (shape.empty()) {
        shape = {values.size()};
    }
    return xt::pyarray<T>(xt::adapt(values, shape));
}

template <class T>
std::vector<T> elements(const xt::pyarray<T>& a)
{
    std::vector<T> out(a.size());
    a.copy_to(out.data());
    return out;
}

// For example, ramp(9, 0.5) is 0.5, 1.5, … 8.5.
std::vector<double> ramp(std::size_t size, double offset)
{
    std::vector<double> values(size);
    for (std::size_t i = 0; i < size; ++i) {
        values[i] = offset + static_cast<double>(i);
    }
    return values;
}

// ---- records -------------------------------------------------------------------

TEST(TimeRecords, EachSharedArrayIsDecidedOnItsOwn)
{
    const std::uint8_t clocks[3] = {1, 2, 3};
    const std::int64_t nsec[3] = {INT64_MIN, -1, INT64_MAX};
    const std::int32_t atto[3] = {5, 6, 7};
    const std::vector<double> covariance = ramp(9, 0.5);

    // time_of_validity_attosec is -9 and num_obs is 3, so clock_id, elapsed_nsec and
    // elapsed_attosec hold 3 elements each and covariance holds 3 by 3 = 9.
    Ulvo23MeasurementTime* full = ulvo23_measurement_time_new(&header_46, &time_5, -9, 3, clocks, nsec, atto, 4,
                                                              covariance.data(), ULVO_MEASUREMENT_TIME_ERROR_MODEL_NONE,
                                                              0, nullptr, 0, nullptr);
    ASSERT_NE(full, nullptr);
    Ulvo23MeasurementTime* copy = ulvo23_measurement_time_copy(full);
    ulvo23_measurement_time_free(full);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->num_obs, 3);
    EXPECT_EQ(copy->time_of_validity_attosec, -9);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(copy->clock_id[i], clocks[i]);
        // The INT64_MIN and INT64_MAX nanosecond values must come through the copy unchanged.
        EXPECT_EQ(copy->elapsed_nsec[i], nsec[i]);
        EXPECT_EQ(copy->elapsed_attosec[i], atto[i]);
    }
    EXPECT_EQ(std::vector<double>(copy->covariance, copy->covariance + 9), covariance);
    ulvo23_measurement_time_free(copy);

    // A null elapsed_attosec leaves that array alone without storage.
    Ulvo23MeasurementTime* partial = ulvo23_measurement_time_new(&header_46, &time_5, 0, 3, clocks, nsec, nullptr, 4,
                                                                 covariance.data(),
                                                                 ULVO_MEASUREMENT_TIME_ERROR_MODEL_NONE, 0, nullptr, 0,
                                                                 nullptr);
    // Only the array passed as null is absent, while the other three are still allocated for count
    // 3.
    ASSERT_NE(partial, nullptr);
    EXPECT_EQ(partial->num_obs, 3);
    EXPECT_EQ(partial->elapsed_attosec, nullptr);
    EXPECT_NE(partial->clock_id, nullptr);
    EXPECT_NE(partial->covariance, nullptr);
    ulvo23_measurement_time_free(partial);

    // num_obs 0 makes no storage, whatever the pointers.
    Ulvo23MeasurementTime* none = ulvo23_measurement_time_new(&header_46, &time_5, 0, 0, clocks, nsec, atto, 4,
                                                              covariance.data(), ULVO_MEASUREMENT_TIME_ERROR_MODEL_NONE,
                                                              0, nullptr, 0, nullptr);
    // Count 0 with every pointer non-null still makes no storage at all.
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->clock_id, nullptr);
    EXPECT_EQ(none->elapsed_nsec, nullptr);
    EXPECT_EQ(none->elapsed_attosec, nullptr);
    EXPECT_EQ(none->covariance, nullptr);
    ulvo23_measurement_time_free(none);
}

TEST(TimeRecords, DifferencesAreStoredAsGiven)
{
    // A header of type ULVO_UNDEFINED is stored as given, with no check against the difference
    // message's own type.
    const Ulvo23TypeHeader undefined = {ULVO_UNDEFINED, 0, 0, 0, 0};
    Ulvo23MeasurementTimeDifference* difference = ulvo23_measurement_time_difference_new(
        &undefined, &time_5, 1, 2, 3, -3, 500, 6, 0.25, ULVO_MEASUREMENT_TIME_DIFFERENCE_ERROR_MODEL_NONE, 0, nullptr,
        0, nullptr);
    ASSERT_NE(difference, nullptr);
    EXPECT_EQ(difference->header.message_type, ULVO_UNDEFINED);
    EXPECT_EQ(difference->time_diff_nsec, -3);
    EXPECT_EQ(difference->time_diff_attosec, 500);
    ulvo23_measurement_time_difference_free(difference);
}

// ---- MeasurementTime: the field constructor ----------------------------------------

struct Arrays {
    std::vector<unsigned char> clock_id;
    std::vector<long long> elapsed_nsec;
    std::vector<int> elapsed_attosec;
    std::vector<double> covariance;
    Shape covariance_shape;  // {} for one dimension
};

// No num_obs argument is passed, so the count must come from clock_id. Each Arrays vector becomes
// a pyarray, with covariance taking its own shape.
MeasurementTime time_message(const Arrays& a)
{
    return MeasurementTime(TypeHeader(ULVO_MEASUREMENT_TIME, 1, 2, 3, 4), TypeTimestamp(5), 6, array(a.clock_id),
                           array(a.elapsed_nsec), array(a.elapsed_attosec), 7,
                           array(a.covariance, a.covariance_shape), ULVO_MEASUREMENT_TIME_ERROR_MODEL_NONE,
                           xt::pyarray<double>(), {});
}

// A count of 3 with every array present, the int64 extremes in elapsed_nsec, and a 3 by 3
// covariance.
const Arrays full_3 = {{1, 2, 3}, {int64_min, 0, int64_max}, {5, 6, 7}, ramp(9, 0.0), {3, 3}};

void expect_reads(const MeasurementTime& m, const Arrays& a)
{
    const std::size_t n = m.get_num_obs();
    EXPECT_EQ(elements(m.get_clock_id()), a.clock_id);
    EXPECT_EQ(elements(m.get_elapsed_nsec()), a.elapsed_nsec);
    EXPECT_EQ(elements(m.get_elapsed_attosec()), a.elapsed_attosec);
    EXPECT_EQ(elements(m.get_covariance()), a.covariance);
    // Covariance always reads as a square of the count, or as 0 by 0 when empty, whatever shape it
    // was given in.
    EXPECT_EQ(m.get_covariance().shape(), a.covariance.empty() ? Shape({0, 0}) : Shape({n, n}));
    // Storage exists exactly for what reads as non-empty.
    const Ulvo23MeasurementTime* r = m.get_ulvo_c();
    EXPECT_EQ(r->clock_id != nullptr, !a.clock_id.empty());
    EXPECT_EQ(r->elapsed_nsec != nullptr, !a.elapsed_nsec.empty());
    EXPECT_EQ(r->elapsed_attosec != nullptr, !a.elapsed_attosec.empty());
    EXPECT_EQ(r->covariance != nullptr, !a.covariance.empty());
}

TEST(MeasurementTimeConstructor, TakesTheCountFromClockIdAndEveryOtherArrayWholeOrNotAtAll)
{
    const MeasurementTime full = time_message(full_3);
    EXPECT_EQ(full.get_num_obs(), 3);
    expect_reads(full, full_3);

    // Absent arrays beside a count of 3; a covariance of 9 elements in any shape.
    const Arrays partial = {{1, 2, 3}, {}, {5, 6, 7}, ramp(9, 0.0), {}};
    const MeasurementTime m = time_message(partial);
    EXPECT_EQ(m.get_num_obs(), 3);
    expect_reads(m, partial);

    const Arrays empty = {{}, {}, {}, {}, {}};
    const MeasurementTime none = time_message(empty);
    EXPECT_EQ(none.get_num_obs(), 0);
    expect_reads(none, empty);

    // clock_id of shape {2, 2}: num_obs 4, read back flat.
    MeasurementTime square(TypeHeader(ULVO_MEASUREMENT_TIME, 0, 0, 0, 0), TypeTimestamp(0), 0,
                           array<unsigned char>({9, 8, 7, 6}, {2, 2}), xt::pyarray<long long>(), xt::pyarray<int>(),
                           0, xt::pyarray<double>(), ULVO_MEASUREMENT_TIME_ERROR_MODEL_NONE, xt::pyarray<double>(), {});
    EXPECT_EQ(square.get_num_obs(), 4);
    EXPECT_EQ(elements(square.get_clock_id()), (std::vector<unsigned char>{9, 8, 7, 6}));
}

TEST(MeasurementTimeConstructor, RefusesArraysOfAnotherLength)
{
    struct Case {
        const char* name;
        Arrays arrays;
        const char* message;  // empty: only the type is checked
    };
    const std::vector<Case> cases = {
        {"short elapsed_nsec", {{1, 2, 3}, {1, 2}, {}, {}, {}},
         "MeasurementTime.elapsed_nsec takes 3 elements (num_obs = 3) or none, not 2"},
        {"long elapsed_attosec", {{1, 2, 3}, {}, {1, 2, 3, 4}, {}, {}},
         "MeasurementTime.elapsed_attosec takes 3 elements (num_obs = 3) or none, not 4"},
        {"covariance of 2 by 2", {{1, 2, 3}, {}, {}, ramp(4, 0.0), {2, 2}},
         "MeasurementTime.covariance takes 3 by 3 elements (num_obs = 3) or none, not 4"},
        {"arrays without clock_id", {{}, {1}, {}, {}, {}},
         "MeasurementTime.elapsed_nsec takes 0 elements (num_obs = 0) or none, not 1"},
        {"covariance without clock_id", {{}, {}, {}, ramp(1, 0.0), {1, 1}}, ""},
    };
    for (const Case& c : cases) {
        try {
            time_message(c.arrays);
            ADD_FAILURE() << c.name << ": taken";
        } catch (const std::invalid_argument& error) {
            if (*c.message != '\0') {
                EXPECT_EQ(std::string(error.what()), c.message) << c.name;
            }
        }
    }
    // 256 clock ids are refused with length_error, as more than the count can hold.
    EXPECT_THROW(time_message({std::vector<unsigned char>(256), {}, {}, {}, {}}), std::length_error);
}

// ---- MeasurementTime: setters --------------------------------------------------------

// Sets one of the four arrays to `length` (length by length for the
// covariance) new values and returns what it should then read.
struct Setter {
    const char* name;
    std::function<void(MeasurementTime&, std::size_t length, Arrays& expected)> set;
};

// Each setter writes a value distinct from full_3: 42, int64 max, -1, and a ramp from 100.
const std::vector<Setter> setters = {
    {"clock_id",
     [](MeasurementTime& m, std::size_t length, Arrays& e) {
         e.clock_id.assign(length, 42);
         m.set_clock_id(array(e.clock_id));
     }},
    {"elapsed_nsec",
     [](MeasurementTime& m, std::size_t length, Arrays& e) {
         e.elapsed_nsec.assign(length, int64_max);
         m.set_elapsed_nsec(array(e.elapsed_nsec));
     }},
    {"elapsed_attosec",
     [](MeasurementTime& m, std::size_t length, Arrays& e) {
         e.elapsed_attosec.assign(length, -1);
         m.set_elapsed_attosec(array(e.elapsed_attosec));
     }},
    {"covariance",
     [](MeasurementTime& m, std::size_t length, Arrays& e) {
         e.covariance = ramp(length * length, 100.0);
         m.set_covariance(array(e.covariance, {length, length}));
     }},
};

// Empties every expected array except the one just set. This is the state once a new length has
// changed the count.
void clear_all_but(Arrays& a, const std::string& kept)
{
    if (kept != "clock_id") {
        a.clock_id.clear();
    }
    if (kept != "elapsed_nsec") {
        a.elapsed_nsec.clear();
    }
    if (kept != "elapsed_attosec") {
        a.elapsed_attosec.clear();
    }
    if (kept != "covariance") {
        a.covariance.clear();
    }
}

TEST(MeasurementTimeSetters, KeepingTheCountChangesOnlyTheirOwnArray)
{
    for (const Setter& setter : setters) {
        MeasurementTime m = time_message(full_3);
        Arrays expected = full_3;
        // Length 3 matches the current count, so only the set array changes.
        setter.set(m, 3, expected);
        EXPECT_EQ(m.get_num_obs(), 3) << setter.name;
        expect_reads(m, expected);
    }
}

TEST(MeasurementTimeSetters, ChangingTheCountReleasesTheOtherArrays)
{
    for (const Setter& setter : setters) {
        for (std::size_t length : {std::size_t{2}, std::size_t{5}, std::size_t{0}}) {
            MeasurementTime m = time_message(full_3);
            Arrays expected = full_3;
            // Any of the four arrays, not only clock_id, resets the count to its new length: 2, 5
            // or 0. The other three are released and read as empty.
            setter.set(m, length, expected);
            clear_all_but(expected, setter.name);
            EXPECT_EQ(m.get_num_obs(), length) << setter.name << " " << length;
            expect_reads(m, expected);
        }
    }
}

TEST(MeasurementTimeSetters, OneDimensionalCovarianceEmptiesEverything)
{
    MeasurementTime m = time_message(full_3);
    // A flat covariance counts as 0 by 0 in a setter, so the count becomes 0 and all four arrays
    // are released.
    m.set_covariance(array(ramp(9, 0.0)));
    EXPECT_EQ(m.get_num_obs(), 0);
    expect_reads(m, {{}, {}, {}, {}, {}});
}

TEST(MeasurementTimeSetters, RefusedArgumentsChangeNothing)
{
    MeasurementTime m = time_message(full_3);
    // A 2 by 3 covariance is not square and is refused with invalid_argument. The oversized shapes
    // that follow, 256 by 256, 256 and 16 by 16, each fail with length_error.
    EXPECT_THROW(m.set_covariance(array(ramp(6, 0.0), {2, 3})), std::invalid_argument);
    EXPECT_THROW(m.set_covariance(xt::pyarray<double>({256, 256})), std::length_error);
    EXPECT_THROW(m.set_clock_id(xt::pyarray<unsigned char>({256})), std::length_error);
    EXPECT_THROW(m.set_elapsed_nsec(xt::pyarray<long long>({16, 16})), std::length_error);
    EXPECT_EQ(m.get_num_obs(), 3);
    // After every refusal, the count and all four arrays are still the full_3 values.
    expect_reads(m, full_3);
}

// ---- MeasurementTime: copies -----------------------------------------------------------

TEST(MeasurementTimeCopy, DropsWhatDisagreesWithTheCountOfClockId)
{
    const std::uint8_t clocks[3] = {1, 2, 3};
    const std::int64_t nsec[3] = {INT64_MIN, 0, INT64_MAX};
    const std::int32_t atto[3] = {5, 6, 7};
    const std::vector<double> covariance = ramp(9, 0.0);

    // elapsed_nsec absent: the copy keeps the other three and the count.
    MeasurementTime partial(ulvo23_measurement_time_new(&header_46, &time_5, 0, 3, clocks, nullptr, atto, 0,
                                                        covariance.data(), ULVO_MEASUREMENT_TIME_ERROR_MODEL_NONE, 0,
                                                        nullptr, 0, nullptr),
                            true);
    const MeasurementTime partial_copy(partial);
    EXPECT_EQ(partial_copy.get_num_obs(), 3);
    expect_reads(partial_copy, {{1, 2, 3}, {}, {5, 6, 7}, covariance, {3, 3}});

    // clock_id absent: its getter reads empty, so the copy has count 0 and
    // none of the arrays, instead of failing.
    MeasurementTime headless(ulvo23_measurement_time_new(&header_46, &time_5, 0, 3, nullptr, nsec, atto, 0,
                                                         covariance.data(), ULVO_MEASUREMENT_TIME_ERROR_MODEL_NONE, 0,
                                                         nullptr, 0, nullptr),
                             true);
    MeasurementTime assigned = time_message(full_3);
    // With clock_id absent, the copy counts 0 elements, so every other array disagrees with the
    // count and is dropped.
    assigned = headless;
    EXPECT_EQ(assigned.get_num_obs(), 0);
    expect_reads(assigned, {{}, {}, {}, {}, {}});

    // A copy of a temporary must still own all four arrays.
    const MeasurementTime full_copy(time_message(full_3));
    expect_reads(full_copy, full_3);
}

TEST(MeasurementTimeCopy, Int64ExtremesSurviveEveryCrossing)
{
    const std::vector<long long> extremes = {int64_min, int64_min + 1, -1, 0, 1, int64_max - 1, int64_max};
    // The shape {7} gives num_obs 7 to match the seven extremes.
    MeasurementTime m(TypeHeader(ULVO_MEASUREMENT_TIME, 0, 0, 0, 0), TypeTimestamp(0), 0,
                      xt::pyarray<unsigned char>({7}), array(extremes), xt::pyarray<int>(), 0, xt::pyarray<double>(),
                      ULVO_MEASUREMENT_TIME_ERROR_MODEL_NONE, xt::pyarray<double>(), {});
    // The C storage itself holds the exact extremes, not only the getter's view of them.
    EXPECT_EQ(m.get_ulvo_c()->elapsed_nsec[0], INT64_MIN);
    EXPECT_EQ(m.get_ulvo_c()->elapsed_nsec[6], INT64_MAX);
    EXPECT_EQ(elements(m.get_elapsed_nsec()), extremes);
    EXPECT_EQ(elements(MeasurementTime(m).get_elapsed_nsec()), extremes);

    std::vector<long long> reversed(extremes.rbegin(), extremes.rend());
    m.set_elapsed_nsec(array(reversed));
    EXPECT_EQ(elements(m.get_elapsed_nsec()), reversed);
    // A raw C copy is wrapped with the flag true and read back, to show the extremes also survive
    // the C copy function.
    Ulvo23MeasurementTime* raw = ulvo23_measurement_time_copy(m.get_ulvo_c());
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(elements(MeasurementTime(raw, true).get_elapsed_nsec()), reversed);
}

// ---- the support on its own: a list sharing a count with an array ---------------------

// A record in the shape of those whose count sizes an array and lists whose
// elements own storage (metadata headers own their description).
struct ListRecord {
    std::uint16_t count = 0;
    double* values = nullptr;
    Ulvo23TypeMetadataheader* leading = nullptr;
    Ulvo23TypeMetadataheader* kept = nullptr;  // its setter keeps the count
};

void release(ListRecord& r)
{
    // Both lists are released with the shared count, then the array. Each step expects a null
    // member when it was absent.
    detail::release_records(r.leading, r.count, &ulvo23_type_metadataheader_free_members);
    detail::release_records(r.kept, r.count, &ulvo23_type_metadataheader_free_members);
    std::free(r.values);
}

std::vector<TypeMetadataheader> infos(std::size_t count, const std::string& text)
{
    std::vector<TypeMetadataheader> list;
    for (std::size_t i = 0; i < count; ++i) {
        // Each element owns its description, text followed by its index, so released or copied
        // strings can be told apart.
        list.emplace_back(TypeHeader(ULVO_METADATA_IMU, 0, i, 0, 0), text + std::to_string(i), 0.0, 0, 0);
    }
    return list;
}

auto leading_member(ListRecord& r)
{
    // A handle on the leading member for the shared-count helpers, giving them its copy and
    // release functions.
    return detail::shared_list(r.leading, &ulvo23_type_metadataheader_copy, &ulvo23_type_metadataheader_free_members);
}

auto kept_member(ListRecord& r)
{
    return detail::shared_list(r.kept, &ulvo23_type_metadataheader_copy, &ulvo23_type_metadataheader_free_members);
}

void set_leading(ListRecord& r, const std::vector<TypeMetadataheader>& list)
{
    const auto records = detail::list_records<std::uint16_t>(list, "ListRecord", "leading");
    // The same length as count replaces leading alone. Any other length sets count and releases
    // values and kept.
    detail::replace_shared(r.count, records.size(), leading_member(r), records, detail::shared_array(r.values),
                           kept_member(r));
}

void set_kept(ListRecord& r, const std::vector<TypeMetadataheader>& list)
{
    const auto records = detail::list_records<std::uint16_t>(list, "ListRecord", "kept");
    // kept takes exactly count entries or none. Any other length is refused with the message built
    // from these names, and the count never changes.
    detail::replace_keeping_count(r.count, records.size(), kept_member(r), records, "ListRecord", "kept", "count",
                                  "entries");
}

ListRecord full_list_record()
{
    ListRecord r;
    // The order matters: leading sets the count to 4 first, so that kept's four entries and then
    // four values are accepted.
    set_leading(r, infos(4, "lead"));
    set_kept(r, infos(4, "kept"));
    const auto values = array(ramp(4, 0.0));
    // Values of the same length keep both lists, because the count stays at 4.
    detail::replace_shared(r.count, values.size(), detail::shared_array(r.values),
                           detail::copy_elements(values, values.size()), leading_member(r), kept_member(r));
    return r;
}

TEST(SharedCountSupport, ListsShareACountWithArrays)
{
    ListRecord r = full_list_record();
    ASSERT_EQ(r.count, 4);
    ASSERT_NE(r.leading, nullptr);
    ASSERT_NE(r.kept, nullptr);
    EXPECT_STREQ(r.kept[3].sensor_description, "kept3");
    EXPECT_EQ(r.values[3], 3.0);

    // The same length replaces the list alone, releasing its old elements.
    set_leading(r, infos(4, "again"));
    EXPECT_STREQ(r.leading[0].sensor_description, "again0");
    EXPECT_STREQ(r.kept[0].sensor_description, "kept0");
    EXPECT_NE(r.values, nullptr);

    // Another length releases the array and the other list.
    set_leading(r, infos(2, "new"));
    EXPECT_EQ(r.count, 2);
    EXPECT_STREQ(r.leading[1].sensor_description, "new1");
    EXPECT_EQ(r.values, nullptr);
    EXPECT_EQ(r.kept, nullptr);
    release(r);
}

TEST(SharedCountSupport, AMemberKeepingTheCountTakesExactlyItOrNothing)
{
    ListRecord r = full_list_record();
    try {
        set_kept(r, infos(3, "short"));
        ADD_FAILURE() << "a list of 3 was taken";
    } catch (const std::invalid_argument& error) {
        // The message names the record, the member and the count as the setter was given them, and
        // nothing changes.
        EXPECT_EQ(std::string(error.what()), "ListRecord.kept takes 4 entries (count = 4) or none, not 3");
    }
    EXPECT_EQ(r.count, 4);
    EXPECT_STREQ(r.kept[2].sensor_description, "kept2");

    set_kept(r, infos(4, "other"));
    EXPECT_STREQ(r.kept[2].sensor_description, "other2");
    // An empty list frees kept but leaves the count, leading and the array.
    set_kept(r, {});
    EXPECT_EQ(r.kept, nullptr);
    EXPECT_EQ(r.count, 4);
    EXPECT_NE(r.leading, nullptr);
    EXPECT_NE(r.values, nullptr);
    release(r);
}

TEST(SharedCountSupport, ConstructorAndCopyRulesForLists)
{
    const auto list = infos(3, "x");
    // A constructor list is taken when its length equals the count, or when it is empty, and is
    // refused otherwise.
    EXPECT_EQ(detail::shared_list_records(list, 3, "ListRecord", "kept", "count").size(), 3U);
    EXPECT_TRUE(detail::shared_list_records(std::vector<TypeMetadataheader>{}, 3, "ListRecord", "kept", "count").empty());
    EXPECT_THROW(detail::shared_list_records(list, 2, "ListRecord", "kept", "count"), std::invalid_argument);
    // The copy rule never throws: a list whose length disagrees with the count comes back empty.
    EXPECT_EQ(detail::shared_list_or_empty(list, 3).size(), 3U);
    EXPECT_TRUE(detail::shared_list_or_empty(list, 2).empty());
    EXPECT_EQ(detail::shared_count_of_list(list), 3U);
    // A square matrix counts its side, 4 for 4 by 4. A flat array of 16 counts 0.
    EXPECT_EQ(detail::shared_count_of_matrix(xt::pyarray<double>({4, 4})), 4U);
    EXPECT_EQ(detail::shared_count_of_matrix(xt::pyarray<double>({16})), 0U);
}

}  // namespace
