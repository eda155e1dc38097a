// Time arithmetic of TypeTimestamp and TypeSatnavTime.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iomanip>
#include <iostream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>

#include "support/python_interpreter.hpp"
#include "ulvo23_xtensor/time_operations.hpp"

namespace {

using ulvo23_xtensor::TypeSatnavTime;
using ulvo23_xtensor::TypeTimestamp;
using ulvo23_xtensor::to_seconds;
using ulvo23_xtensor::to_type_timestamp;

// Extremes of the signed 64-bit nanosecond count, used to check wrap-around and the exact
// boundaries of conversion from seconds.
constexpr long long kMaxCount = std::numeric_limits<long long>::max();
constexpr long long kMinCount = std::numeric_limits<long long>::min();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Two references are used so tests can check which reference a result keeps and what the mismatch
// warning prints; the expected warnings show kGps as 0 and kGalileo as 1.
constexpr Ulvo23TypeSatnavTimeTimeReference kGps = ULVO_TYPE_SATNAV_TIME_TIME_REFERENCE_TIME_GPS;
constexpr Ulvo23TypeSatnavTimeTimeReference kGalileo = ULVO_TYPE_SATNAV_TIME_TIME_REFERENCE_TIME_GALILEO;

// Redirects std::cerr into a string for its lifetime.
class CerrCapture {
public:
    // buffer_ is declared before previous_, so it is constructed first and its rdbuf() is valid
    // when cerr is redirected to it in the initializer.
    CerrCapture() : previous_(std::cerr.rdbuf(buffer_.rdbuf())) {}
    // Restores the saved buffer; without this, cerr would keep writing into a destroyed stream
    // after the capture goes out of scope.
    ~CerrCapture() { std::cerr.rdbuf(previous_); }
    // Copying is disabled so exactly one object restores the saved buffer.
    CerrCapture(const CerrCapture&) = delete;
    CerrCapture& operator=(const CerrCapture&) = delete;
    // Returns everything written to cerr since this object was constructed.
    std::string text() const { return buffer_.str(); }

private:
    std::ostringstream buffer_;
    std::streambuf* previous_;
};

// Renders a value through its operator<<, so text tests compare exactly what stream output
// produces.
template <typename T>
std::string text_of(const T& value) {
    std::ostringstream os;
    os << value;
    return os.str();
}

// Builds the exact rollover warning, including the space before the newline. The week is passed as
// text because the expected values include -1, 65536, inf and 1.65344e+294, which an unsigned
// short week cannot hold.
std::string rollover_warning(const std::string& week) {
    return "Week number is " + week + " after correcting for rollover. \n";
}

// ---------------------------------------------------------------------------
// TypeTimestamp

struct SecondsCase {
    // Input seconds paired with the nanosecond count the conversion must produce.
    double seconds;
    long long count;
};

// Lets gtest print a failing parameter with 17 significant digits, enough to tell neighbouring
// doubles apart.
void PrintTo(const SecondsCase& c, std::ostream* os) {
    *os << std::setprecision(17) << c.seconds << " s -> " << c.count << " ns";
}

class ToTypeTimestampFromSeconds : public ::testing::TestWithParam<SecondsCase> {};

// The table expects halves to round away from zero: 2.5e-9 s gives 3 ns and -2.5e-9 s gives -3 ns.
// Values below a half round down, so 1.4e-9 s gives 1 ns and 1/3 s gives 333333333 ns.
TEST_P(ToTypeTimestampFromSeconds, RoundsOnceHalfAwayFromZero) {
    EXPECT_EQ(to_type_timestamp(GetParam().seconds).get_elapsed_nsec(), GetParam().count);
}

// -0.0 must give a count of 0, like 0.0. The last two rows are the largest-magnitude products that
// still convert.
INSTANTIATE_TEST_SUITE_P(
    Table, ToTypeTimestampFromSeconds,
    ::testing::Values(SecondsCase{1.5, 1500000000LL}, SecondsCase{0.0, 0}, SecondsCase{-0.0, 0},
                      SecondsCase{2.5e-9, 3}, SecondsCase{-2.5e-9, -3}, SecondsCase{1.0 / 3.0, 333333333LL},
                      SecondsCase{1e-9, 1}, SecondsCase{1.4e-9, 1}, SecondsCase{-1.5, -1500000000LL},
                      // Products that land exactly on -2^63 and on the last double below 2^63.
                      SecondsCase{-0x1.12e0be826d695p+33, kMinCount},
                      SecondsCase{0x1.12e0be826d694p+33, 9223372036854774784LL}));

// The nan flag selects the expected exception: NaN of either sign must raise invalid_argument, and
// every other value here must raise overflow_error.
struct OutOfRangeCase {
    double seconds;
    bool nan;
};

void PrintTo(const OutOfRangeCase& c, std::ostream* os) { *os << std::setprecision(17) << c.seconds << " s"; }

class ToTypeTimestampRejects : public ::testing::TestWithParam<OutOfRangeCase> {};

TEST_P(ToTypeTimestampRejects, NanAndOutOfRange) {
    if (GetParam().nan) {
        EXPECT_THROW(to_type_timestamp(GetParam().seconds), std::invalid_argument);
    } else {
        EXPECT_THROW(to_type_timestamp(GetParam().seconds), std::overflow_error);
    }
}

// 9.3e9 s is over 9.3e18 ns, beyond the roughly 9.22e18 a 64-bit count holds, so both signs
// overflow. Infinities and the largest double overflow too.
INSTANTIATE_TEST_SUITE_P(
    Table, ToTypeTimestampRejects,
    ::testing::Values(OutOfRangeCase{kNaN, true}, OutOfRangeCase{-kNaN, true}, OutOfRangeCase{kInf, false},
                      OutOfRangeCase{-kInf, false}, OutOfRangeCase{9.3e9, false}, OutOfRangeCase{-9.3e9, false},
                      // Product exactly 2^63, and the first double whose product is below -2^63.
                      OutOfRangeCase{0x1.12e0be826d695p+33, false},
                      OutOfRangeCase{-0x1.12e0be826d696p+33, false},
                      OutOfRangeCase{std::numeric_limits<double>::max(), false}));

// Each mixed operation validates its double the same way to_type_timestamp does, whichever side
// the double is on and whether it is arithmetic, equality or ordering: NaN gives invalid_argument,
// and infinities and 9.3e9 give overflow_error.
TEST(TypeTimestampArithmetic, DoubleOperandsAreCheckedInEveryOperation) {
    const TypeTimestamp t(5);
    EXPECT_THROW(t + kNaN, std::invalid_argument);
    EXPECT_THROW(kNaN - t, std::invalid_argument);
    EXPECT_THROW((void)(kNaN == t), std::invalid_argument);
    EXPECT_THROW((void)(t < kInf), std::overflow_error);
    EXPECT_THROW(9.3e9 - t, std::overflow_error);
    EXPECT_THROW((void)(t >= -kInf), std::overflow_error);
}

// The two-integer overload yields sec*1e9+nsec in wrapping arithmetic, with no normalisation. For
// example, {1, -1} gives 999999999, and {9223372036, 854775808} sums to exactly 2^63, which wraps
// to INT64_MIN.
TEST(TypeTimestampConversion, TwoIntegersAreNeitherNormalisedNorChecked) {
    const struct {
        long long sec;
        long long nsec;
        long long count;
    } cases[] = {
        {1, -1, 999999999LL},
        {0, 2500000000LL, 2500000000LL},
        {-1, 500000000LL, -500000000LL},
        {9223372036LL, 854775807LL, kMaxCount},
        {9223372036LL, 854775808LL, kMinCount},  // the sum wraps
        {9223372037LL, 0, -9223372036709551616LL},  // the product wraps
        {-9223372037LL, 0, 9223372036709551616LL},
        {kMinCount, kMinCount, kMinCount},  // INT64_MIN * 1e9 wraps to 0
    };
    for (const auto& c : cases) {
        EXPECT_EQ(to_type_timestamp(c.sec, c.nsec).get_elapsed_nsec(), c.count) << c.sec << ", " << c.nsec;
    }
}

// The count is multiplied by 1e-9 rather than divided by 1e9, so 3e8 ns yields 0.30000000000000004
// instead of 0.3. The table pins those exact doubles.
TEST(TypeTimestampConversion, ToSecondsMultipliesByOneNanosecond) {
    const struct {
        long long count;
        double seconds;
    } cases[] = {
        {1500000000LL, 1.5},
        {300000000LL, 0.30000000000000004},  // 3e8 / 1e9 would be 0.3
        {-1500000000LL, -1.5},
        {1, 1e-9},
        {0, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(to_seconds(TypeTimestamp(c.count)), c.seconds) << c.count;
    }
}

// Text is whole seconds, a dot, nine fraction digits and "s". A negative count under one second
// still gets its minus sign (-500000000 prints as -0.500000000s), and INT64_MIN prints without
// overflowing.
TEST(TypeTimestampText, NineFractionDigitsWithSign) {
    const struct {
        long long count;
        const char* text;
    } cases[] = {
        {0, "0.000000000s"},
        {1, "0.000000001s"},
        {-1, "-0.000000001s"},
        {1500000000LL, "1.500000000s"},
        {-1500000000LL, "-1.500000000s"},
        {-500000000LL, "-0.500000000s"},
        {123456789012LL, "123.456789012s"},
        {kMaxCount, "9223372036.854775807s"},
        {kMinCount, "-9223372036.854775808s"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text_of(TypeTimestamp(c.count)), c.text) << c.count;
    }
}

TEST(TypeTimestampArithmetic, SumsAndDifferencesKeepOperandOrder) {
    const TypeTimestamp half(500000000LL);
    EXPECT_EQ((2.0 - half).get_elapsed_nsec(), 1500000000LL);
    EXPECT_EQ((half - 2.0).get_elapsed_nsec(), -1500000000LL);
    EXPECT_EQ((1.0 + half).get_elapsed_nsec(), 1500000000LL);
    EXPECT_EQ((half + 1.0).get_elapsed_nsec(), 1500000000LL);
    EXPECT_EQ((half + TypeTimestamp(7)).get_elapsed_nsec(), 500000007LL);
    EXPECT_EQ((half - TypeTimestamp(7)).get_elapsed_nsec(), 499999993LL);
    // The double is rounded to whole nanoseconds before it takes part.
    EXPECT_EQ((half + 1.4e-9).get_elapsed_nsec(), 500000001LL);
    // Operands are left unchanged.
    EXPECT_EQ(half.get_elapsed_nsec(), 500000000LL);
}

// Sums and differences wrap instead of throwing: INT64_MAX + 1 ns becomes INT64_MIN. 0 - INT64_MIN
// is INT64_MIN again, because that value has no positive counterpart.
TEST(TypeTimestampArithmetic, CountsWrapAround) {
    EXPECT_EQ((TypeTimestamp(kMaxCount) + TypeTimestamp(1)).get_elapsed_nsec(), kMinCount);
    EXPECT_EQ((TypeTimestamp(kMinCount) - TypeTimestamp(1)).get_elapsed_nsec(), kMaxCount);
    EXPECT_EQ((TypeTimestamp(kMaxCount) + 1e-9).get_elapsed_nsec(), kMinCount);
    EXPECT_EQ((TypeTimestamp(0) - TypeTimestamp(kMinCount)).get_elapsed_nsec(), kMinCount);
}

// Each of the six operators must agree with the same operator on the raw counts, including the
// extreme pair INT64_MIN versus INT64_MAX.
TEST(TypeTimestampComparison, CountsCompareAsSignedIntegers) {
    const struct {
        long long lhs;
        long long rhs;
    } cases[] = {{1, 2}, {2, 1}, {5, 5}, {-1, 0}, {kMinCount, kMaxCount}, {kMaxCount, kMinCount}};
    for (const auto& c : cases) {
        const TypeTimestamp a(c.lhs);
        const TypeTimestamp b(c.rhs);
        EXPECT_EQ(a == b, c.lhs == c.rhs);
        EXPECT_EQ(a != b, c.lhs != c.rhs);
        EXPECT_EQ(a < b, c.lhs < c.rhs);
        EXPECT_EQ(a > b, c.lhs > c.rhs);
        EXPECT_EQ(a <= b, c.lhs <= c.rhs);
        EXPECT_EQ(a >= b, c.lhs >= c.rhs);
    }
}

// The double is rounded to a count before comparing. So 1.4e-9 equals 1 ns, while 1.5e-9 becomes 2
// ns and is greater.
TEST(TypeTimestampComparison, DoublesCompareAfterRoundingOnEitherSide) {
    const TypeTimestamp one_ns(1);
    EXPECT_TRUE(one_ns == 1e-9);
    EXPECT_TRUE(1e-9 == one_ns);
    EXPECT_TRUE(one_ns == 1.4e-9);  // sub-nanosecond part does not count
    EXPECT_FALSE(one_ns != 1.4e-9);
    EXPECT_TRUE(one_ns < 1.5e-9);  // rounds to 2 ns
    EXPECT_TRUE(one_ns <= 1e-9);
    EXPECT_TRUE(one_ns >= 1e-9);
    EXPECT_FALSE(one_ns > 1e-9);

    // 6e9 ns is 6 s, which checks the operators with the double on the left in every direction.
    const TypeTimestamp six(6000000000LL);
    EXPECT_TRUE(5.0 < six);
    EXPECT_FALSE(5.0 > six);
    EXPECT_TRUE(5.0 <= six);
    EXPECT_FALSE(5.0 >= six);
    EXPECT_TRUE(5.0 != six);
    EXPECT_FALSE(5.0 == six);
    EXPECT_FALSE(six < 5.0);
    EXPECT_TRUE(six > 5.0);
}

// After a move the source holds no record. Every operation on it must throw runtime_error with
// this exact message, and the stream must stay empty, so the check happens before anything is
// written. The moved-to holder keeps its count of 5.
TEST(TypeTimestampNullRecord, OperationsThrowBeforeWriting) {
    TypeTimestamp moved_from(5);
    const TypeTimestamp holder(std::move(moved_from));
    const std::string message = "TypeTimestamp is holding a null pointer to ULVO-C data!";

    std::ostringstream os;
    try {
        os << moved_from;
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(e.what(), message);
    }
    EXPECT_EQ(os.str(), "");
    EXPECT_THROW(to_seconds(moved_from), std::runtime_error);
    EXPECT_THROW(holder + moved_from, std::runtime_error);
    EXPECT_THROW(1.0 - moved_from, std::runtime_error);
    EXPECT_THROW((void)(moved_from < 1.0), std::runtime_error);
    EXPECT_EQ(holder.get_elapsed_nsec(), 5);
}

// ---------------------------------------------------------------------------
// TypeSatnavTime

struct CorrectionCase {
    // Input week and seconds, the values expected after rollover correction, and the exact text
    // the correction must write to cerr.
    unsigned short week;
    double seconds;
    unsigned short corrected_week;
    double corrected_seconds;
    std::string warning;
};

// Prints a failing case as "[week] seconds -> [week] seconds" with 17 significant digits.
void PrintTo(const CorrectionCase& c, std::ostream* os) {
    *os << std::setprecision(17) << "[" << c.week << "] " << c.seconds << " -> [" << c.corrected_week << "] "
        << c.corrected_seconds;
}

class SatnavRolloverCorrection : public ::testing::TestWithParam<CorrectionCase> {};

// Subtracting 0.0 adds -0.0, which leaves every seconds value (-0.0 included)
// as it is, so the result shows the correction alone.
TEST_P(SatnavRolloverCorrection, MovesWholeWeeksIntoTheWeekNumber) {
    const CorrectionCase& c = GetParam();
    const TypeSatnavTime t(c.week, c.seconds, kGalileo);
    // The capture starts after construction, so only the text written by the subtraction is
    // compared.
    CerrCapture cerr;
    const TypeSatnavTime r = t - 0.0;
    EXPECT_EQ(cerr.text(), c.warning);
    EXPECT_EQ(r.get_week_number(), c.corrected_week);
    // NaN never equals itself, so NaN results are checked with isnan instead.
    if (std::isnan(c.corrected_seconds)) {
        EXPECT_TRUE(std::isnan(r.get_seconds_of_week()));
    } else {
        EXPECT_EQ(r.get_seconds_of_week(), c.corrected_seconds);
        // EXPECT_EQ treats 0.0 and -0.0 as equal, so signbit is what tells them apart.
        EXPECT_EQ(std::signbit(r.get_seconds_of_week()), std::signbit(c.corrected_seconds));
    }
    EXPECT_EQ(r.get_time_reference(), kGalileo);
    // The operand is left unchanged.
    EXPECT_EQ(t.get_week_number(), c.week);
}

// Seconds above 604800 move whole weeks forward ([2000] 604800.5 becomes [2001] 0.5), while
// exactly 604800.0 stays put. Negatives borrow weeks, so -1 becomes 604799 of the previous week.
// -1e-20 gives 604800.0 because 604800 - 1e-20 rounds back to 604800. A corrected week outside
// 0..65535 is clamped, and the warning shows the unclamped value. Infinite seconds become NaN.
INSTANTIATE_TEST_SUITE_P(
    Table, SatnavRolloverCorrection,
    ::testing::Values(CorrectionCase{2000, 604800.5, 2001, 0.5, ""},
                      CorrectionCase{2000, 604800.0, 2000, 604800.0, ""},
                      CorrectionCase{2000, 0.0, 2000, 0.0, ""},
                      CorrectionCase{2000, -0.0, 2000, -0.0, ""},
                      CorrectionCase{2000, kNaN, 2000, kNaN, ""},
                      CorrectionCase{2000, -1.0, 1999, 604799.0, ""},
                      CorrectionCase{2000, -604800.0, 1999, 0.0, ""},
                      CorrectionCase{2000, 2 * 604800.0, 2002, 0.0, ""},
                      CorrectionCase{2000, -1e-20, 1999, 604800.0, ""},
                      CorrectionCase{0, -1.0, 0, 604799.0, rollover_warning("-1")},
                      CorrectionCase{1, -2 * 604800.0, 0, 0.0, rollover_warning("-1")},
                      CorrectionCase{65535, 604801.0, 65535, 1.0, rollover_warning("65536")},
                      CorrectionCase{65535, 604800.0, 65535, 604800.0, ""},
                      CorrectionCase{0, 65535 * 604800.0 + 2.0, 65535, 2.0, ""},
                      CorrectionCase{2000, kInf, 65535, kNaN, rollover_warning("inf")},
                      CorrectionCase{2000, -kInf, 0, kNaN, rollover_warning("-inf")},
                      CorrectionCase{2000, 1e300, 65535, 0.0, rollover_warning("1.65344e+294")}));

// Adding or subtracting seconds applies the same correction and keeps the reference. 604799.5 + 1
// crosses into week 2001 at 0.5, and 0.5 - 1 borrows from week 1999.
TEST(SatnavArithmetic, AddAndSubtractSeconds) {
    const TypeSatnavTime t(2000, 604799.5, kGps);
    const TypeSatnavTime later = t + 1.0;
    EXPECT_EQ(later.get_week_number(), 2001);
    EXPECT_EQ(later.get_seconds_of_week(), 0.5);
    const TypeSatnavTime earlier = TypeSatnavTime(2000, 0.5, kGps) - 1.0;
    EXPECT_EQ(earlier.get_week_number(), 1999);
    EXPECT_EQ(earlier.get_seconds_of_week(), 604799.5);
    EXPECT_EQ(earlier.get_time_reference(), kGps);
}

// The difference in seconds combines a signed week difference with the seconds difference. In row
// one, 1 week is 604800 s, and 604800 + (10 - 604790) = 20. No row writes anything to cerr.
TEST(SatnavDifference, SecondsBetweenStoredTimes) {
    const struct {
        unsigned short w1;
        double s1;
        unsigned short w2;
        double s2;
        double difference;
    } cases[] = {
        {2000, 10.0, 1999, 604790.0, 20.0},
        {1999, 0.0, 2000, 0.0, -604800.0},  // the week difference is signed
        {2000, 604800.5, 2001, 0.0, 0.5},   // no correction before subtracting
        {0, 0.0, 65535, 0.0, -65535 * 604800.0},
    };
    for (const auto& c : cases) {
        CerrCapture cerr;
        EXPECT_EQ(TypeSatnavTime(c.w1, c.s1, kGps) - TypeSatnavTime(c.w2, c.s2, kGps), c.difference);
        EXPECT_EQ(cerr.text(), "");
    }
}

// Mismatched references write a warning naming both reference values, but the difference is still
// computed.
TEST(SatnavDifference, DifferentReferencesWarnAndStillSubtract) {
    CerrCapture cerr;
    const double d = TypeSatnavTime(2000, 10.0, kGps) - TypeSatnavTime(1999, 604790.0, kGalileo);
    EXPECT_EQ(d, 20.0);
    EXPECT_EQ(cerr.text(), "Cannot compare times. t1 has a time reference of 0, but t2 has a time reference of 1\n");
}

// Equality corrects both sides, then requires the same reference and week and seconds differing by
// strictly less than 2.220446049250313e-16. So 1e-16 passes, but the neighbouring double of 302400
// fails. NaN is never equal, 0.0 equals -0.0, and differing references are simply unequal.
TEST(SatnavEquality, CorrectedWeeksAndSecondsWithinTolerance) {
    const struct {
        TypeSatnavTime t1;
        TypeSatnavTime t2;
        bool equal;
    } cases[] = {
        {{2000, 604800.0, kGps}, {2001, 0.0, kGps}, false},  // 604800.0 is not corrected
        {{2000, 604800.5, kGps}, {2001, 0.5, kGps}, true},
        {{2000, -1.0, kGps}, {1999, 604799.0, kGps}, true},
        {{2000, 302400.0, kGps}, {2000, std::nextafter(302400.0, kInf), kGps}, false},
        {{2000, 0.0, kGps}, {2000, 1e-16, kGps}, true},
        {{2000, 0.0, kGps}, {2000, 2.220446049250313e-16, kGps}, false},  // strictly below
        {{2000, 1.0, kGps}, {2000, 1.0, kGalileo}, false},
        {{2000, 1.0, kGps}, {2001, 1.0, kGps}, false},
        {{2000, kNaN, kGps}, {2000, kNaN, kGps}, false},
        {{2000, 0.0, kGps}, {2000, -0.0, kGps}, true},
    };
    for (const auto& c : cases) {
        // A fresh capture per row confirms that neither == nor != writes a reference warning.
        CerrCapture cerr;
        EXPECT_EQ(c.t1 == c.t2, c.equal) << c.t1.get_seconds_of_week() << " vs " << c.t2.get_seconds_of_week();
        EXPECT_EQ(c.t1 != c.t2, !c.equal);
        EXPECT_EQ(cerr.text(), "");  // no reference warning from equality
    }
}

// Equality writes the rollover warning when it corrects an operand.
TEST(SatnavEquality, CorrectionWarningsAreWritten) {
    CerrCapture cerr;
    EXPECT_TRUE(TypeSatnavTime(0, -1.0, kGps) == TypeSatnavTime(0, 604799.0, kGps));
    EXPECT_EQ(cerr.text(), rollover_warning("-1"));
}

// Only > and >= are tabulated; the test expects < and <= to be their negations.
struct OrderCase {
    unsigned short w1;
    double s1;
    unsigned short w2;
    double s2;
    bool greater;
    bool greater_equal;
};

void PrintTo(const OrderCase& c, std::ostream* os) {
    *os << std::setprecision(17) << "[" << c.w1 << "] " << c.s1 << " vs [" << c.w2 << "] " << c.s2;
}

class SatnavOrder : public ::testing::TestWithParam<OrderCase> {};

// For NaN seconds in the same week, both > and >= are false, so < and <= are both expected to be
// true.
TEST_P(SatnavOrder, WeeksFirstThenSeconds) {
    const OrderCase& c = GetParam();
    const TypeSatnavTime t1(c.w1, c.s1, kGps);
    const TypeSatnavTime t2(c.w2, c.s2, kGps);
    CerrCapture cerr;
    EXPECT_EQ(t1 > t2, c.greater);
    EXPECT_EQ(t1 >= t2, c.greater_equal);
    EXPECT_EQ(t1 < t2, !c.greater_equal);
    EXPECT_EQ(t1 <= t2, !c.greater);
    EXPECT_EQ(cerr.text(), "");
}

// Weeks decide before seconds, so week 2001 with NaN seconds is still greater than week 2000.
// Operands are corrected first: [2000] 604800.5 becomes [2001] 0.5 and beats [2001] 0.25, and
// [2001] -604800 becomes [2000] 0.0, equal to t1.
INSTANTIATE_TEST_SUITE_P(
    Table, SatnavOrder,
    ::testing::Values(OrderCase{2001, 0.0, 2000, 604799.0, true, true},
                      OrderCase{2000, 2.0, 2000, 1.0, true, true},
                      OrderCase{2000, 1.0, 2000, 1.0, false, true},
                      OrderCase{2000, 1.0, 2000, 2.0, false, false},
                      OrderCase{2000, 604799.0, 2001, 0.0, false, false},  // weeks decide first
                      OrderCase{2000, 604800.5, 2001, 0.25, true, true},   // compared after correction
                      OrderCase{2000, 0.0, 2001, -604800.0, false, true},
                      OrderCase{2000, kNaN, 2000, 1.0, false, false},
                      OrderCase{2000, 1.0, 2000, kNaN, false, false},
                      OrderCase{2001, kNaN, 2000, 1.0, true, true}));

// Each relational operator writes the mismatch warning exactly once and still orders by week, so
// Galileo week 2001 is greater than GPS week 2000.
TEST(SatnavOrder, DifferentReferencesWarnOncePerComparison) {
    const TypeSatnavTime t1(2001, 0.0, kGalileo);
    const TypeSatnavTime t2(2000, 0.0, kGps);
    const std::string warning =
        "Cannot compare times. t1 has a time reference of 1, but t2 has a time reference of 0\n";
    const struct {
        const char* name;
        // A plain function pointer works here because captureless lambdas convert to it.
        bool (*compare)(const TypeSatnavTime&, const TypeSatnavTime&);
        bool result;
    } cases[] = {
        {">", [](const TypeSatnavTime& a, const TypeSatnavTime& b) { return a > b; }, true},
        {">=", [](const TypeSatnavTime& a, const TypeSatnavTime& b) { return a >= b; }, true},
        {"<", [](const TypeSatnavTime& a, const TypeSatnavTime& b) { return a < b; }, false},
        {"<=", [](const TypeSatnavTime& a, const TypeSatnavTime& b) { return a <= b; }, false},
    };
    for (const auto& c : cases) {
        CerrCapture cerr;
        EXPECT_EQ(c.compare(t1, t2), c.result) << c.name;
        EXPECT_EQ(cerr.text(), warning) << c.name;
    }
}

// Text is "[week] seconds" after correction, with seconds in default stream formatting of six
// significant digits. So 123456.789 prints as 123457, and -0.0 keeps its sign.
TEST(SatnavText, CorrectedWeekAndSixSignificantDigits) {
    const struct {
        unsigned short week;
        double seconds;
        const char* text;
    } cases[] = {
        {2000, 1.5, "[2000] 1.5"},
        {2000, 604800.5, "[2001] 0.5"},
        {2000, 123456.789, "[2000] 123457"},
        {2000, 604800.0, "[2000] 604800"},
        {2000, 0.000123456789, "[2000] 0.000123457"},
        {2000, -0.0, "[2000] -0"},
        {65535, kNaN, "[65535] nan"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text_of(TypeSatnavTime(c.week, c.seconds, kGps)), c.text);
    }
}

// The formatted text goes to the target stream, while the correction warning goes to cerr.
TEST(SatnavText, CorrectionWarningGoesToStandardError) {
    CerrCapture cerr;
    EXPECT_EQ(text_of(TypeSatnavTime(0, -1.0, kGps)), "[0] 604799");
    EXPECT_EQ(cerr.text(), rollover_warning("-1"));
}

// The null check comes before any reference comparison or rollover correction, so nothing reaches
// cerr even when the operands' references differ.
TEST(SatnavNullRecord, ThrowsBeforeAnyWarning) {
    TypeSatnavTime moved_from(2000, 1.0, kGalileo);
    const TypeSatnavTime holder(std::move(moved_from));
    const TypeSatnavTime gps(2000, 1.0, kGps);
    CerrCapture cerr;
    try {
        (void)(holder - moved_from);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "TypeSatnavTime is holding a null pointer to ULVO-C data!");
    }
    EXPECT_THROW((void)(gps < moved_from), std::runtime_error);
    EXPECT_THROW((void)(moved_from == gps), std::runtime_error);
    EXPECT_THROW(moved_from + 1.0, std::runtime_error);
    std::ostringstream os;
    EXPECT_THROW(os << moved_from, std::runtime_error);
    EXPECT_EQ(os.str(), "");
    EXPECT_EQ(cerr.text(), "");
}

}  // namespace
