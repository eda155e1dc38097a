/*
 * Gives arithmetic, comparison and printing to two time types: TypeTimestamp, a signed 64-bit
 * nanosecond count, and TypeSatnavTime, a week number with seconds of week and a time reference.
 * Timestamp sums and differences wrap in two's complement. A double operand is seconds, converted
 * by to_type_timestamp, which throws on NaN or on a count outside 64 bits. Satnav times are
 * normalised by correct_for_week_rollover after adding seconds and before comparing or printing.
 * Ordering and subtraction report mismatched time references to stderr but still return a result.
 */
#include "ulvo23_xtensor/time_operations.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <stdexcept>

namespace ulvo23_xtensor {

namespace {

constexpr long long kNsecPerSec = 1000000000LL;
constexpr double kSecToNsec = 1e9;
constexpr double kNsecToSec = 1e-9;
// 2^63: the first double above the signed 64-bit range; -2^63 is inside it.
constexpr double kTwoPow63 = 9223372036854775808.0;

constexpr double kSecondsPerWeek = 604800.0;
// Absolute tolerance in seconds. It equals the double epsilon, so for seconds of 1 or more, where
// doubles are at least this far apart, equality is exact.
constexpr double kSecondsTolerance = 2.220446049250313e-16;
// Largest value of the unsigned 16-bit week field.
constexpr double kMaxWeek = 65535.0;

// Two's-complement wrapping arithmetic, done unsigned so that overflow is
// defined behaviour.
long long wrapping_add(long long a, long long b) {
    return static_cast<long long>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}

long long wrapping_sub(long long a, long long b) {
    return static_cast<long long>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}

long long wrapping_mul(long long a, long long b) {
    return static_cast<long long>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}

// Absolute value as unsigned, so -2^63 gives 2^63 instead of overflowing.
unsigned long long magnitude(long long v) {
    const auto u = static_cast<unsigned long long>(v);
    return v < 0 ? 0ULL - u : u;
}

// a * b rounded to double on its own. The volatile keeps the compiler from
// fusing the product with a following addition (FMA), which would skip
// this rounding.
double rounded_product(double a, double b) {
    volatile double product = a * b;
    return product;
}

// Moves whole weeks between the seconds and the week number. Week 100 with 605000 s gives week 101
// with 200 s, and week 100 with -10 s gives week 99 with 604790 s. A clamped week keeps the
// normalised seconds.
TypeSatnavTime correct_for_week_rollover(const TypeSatnavTime& time) {
    const unsigned short week = time.get_week_number();
    const double seconds = time.get_seconds_of_week();
    const Ulvo23TypeSatnavTimeTimeReference reference = time.get_time_reference();

    // In range (0 to one week, both ends included), -0.0 and NaN stay as they are.
    if (!(seconds > kSecondsPerWeek || seconds < 0.0)) {
        return TypeSatnavTime(week, seconds, reference);
    }

    const double weeks = std::floor(seconds / kSecondsPerWeek);
    const double new_seconds = seconds - rounded_product(weeks, kSecondsPerWeek);
    const double new_week = static_cast<double>(week) + weeks;

    // The week field is unsigned 16-bit: a week outside it is reported and
    // clamped to the nearest end. Only in-range values are converted.
    unsigned short stored_week;
    if (new_week < 0.0 || new_week > kMaxWeek) {
        std::cerr << "Week number is " << new_week << " after correcting for rollover. " << std::endl;
        stored_week = new_week < 0.0 ? 0 : static_cast<unsigned short>(kMaxWeek);
    } else {
        stored_week = static_cast<unsigned short>(new_week);
    }
    return TypeSatnavTime(stored_week, new_seconds, reference);
}

// Only reports a mismatch on stderr; the caller goes on comparing.
void compare_time_reference(const TypeSatnavTime& t1, const TypeSatnavTime& t2) {
    const Ulvo23TypeSatnavTimeTimeReference r1 = t1.get_time_reference();
    const Ulvo23TypeSatnavTimeTimeReference r2 = t2.get_time_reference();
    if (r1 != r2) {
        std::cerr << "Cannot compare times. t1 has a time reference of " << static_cast<std::int32_t>(r1)
                  << ", but t2 has a time reference of " << static_cast<std::int32_t>(r2) << std::endl;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// TypeTimestamp

TypeTimestamp to_type_timestamp(double t) {
    if (std::isnan(t)) {
        throw std::invalid_argument("to_type_timestamp: seconds value is NaN");
    }
    // One rounding of the product, then round half away from zero.
    const double nsec = std::round(t * kSecToNsec);
    // 2^63 itself is rejected because it does not fit, while -2^63 fits. The negated form also
    // rejects infinities.
    if (!(nsec >= -kTwoPow63 && nsec < kTwoPow63)) {
        throw std::overflow_error("to_type_timestamp: seconds value out of range of a 64-bit nanosecond count");
    }
    return TypeTimestamp(static_cast<long long>(nsec));
}

TypeTimestamp to_type_timestamp(long long sec, long long nsec) {
    // sec * 1e9 + nsec with silent wrapping, unlike the checked double overload. sec = 2 with nsec
    // = -500000000 gives 1500000000.
    return TypeTimestamp(wrapping_add(wrapping_mul(sec, kNsecPerSec), nsec));
}

double to_seconds(const TypeTimestamp& time) {
    // Counts beyond 2^53 ns, about 104 days, are rounded by the conversion to double.
    return static_cast<double>(time.get_elapsed_nsec()) * kNsecToSec;
}

TypeTimestamp operator+(const TypeTimestamp& lhs, const TypeTimestamp& rhs) {
    return TypeTimestamp(wrapping_add(lhs.get_elapsed_nsec(), rhs.get_elapsed_nsec()));
}
// The double is rounded to whole nanoseconds first, and throws on NaN or out-of-range seconds.
TypeTimestamp operator+(const TypeTimestamp& lhs, double rhs) { return lhs + to_type_timestamp(rhs); }
TypeTimestamp operator+(double lhs, const TypeTimestamp& rhs) { return to_type_timestamp(lhs) + rhs; }

TypeTimestamp operator-(const TypeTimestamp& lhs, const TypeTimestamp& rhs) {
    return TypeTimestamp(wrapping_sub(lhs.get_elapsed_nsec(), rhs.get_elapsed_nsec()));
}
TypeTimestamp operator-(const TypeTimestamp& lhs, double rhs) { return lhs - to_type_timestamp(rhs); }
TypeTimestamp operator-(double lhs, const TypeTimestamp& rhs) { return to_type_timestamp(lhs) - rhs; }

bool operator==(const TypeTimestamp& lhs, const TypeTimestamp& rhs) {
    return lhs.get_elapsed_nsec() == rhs.get_elapsed_nsec();
}
bool operator!=(const TypeTimestamp& lhs, const TypeTimestamp& rhs) {
    return lhs.get_elapsed_nsec() != rhs.get_elapsed_nsec();
}
bool operator<(const TypeTimestamp& lhs, const TypeTimestamp& rhs) {
    return lhs.get_elapsed_nsec() < rhs.get_elapsed_nsec();
}
bool operator>(const TypeTimestamp& lhs, const TypeTimestamp& rhs) {
    return lhs.get_elapsed_nsec() > rhs.get_elapsed_nsec();
}
bool operator<=(const TypeTimestamp& lhs, const TypeTimestamp& rhs) {
    return lhs.get_elapsed_nsec() <= rhs.get_elapsed_nsec();
}
bool operator>=(const TypeTimestamp& lhs, const TypeTimestamp& rhs) {
    return lhs.get_elapsed_nsec() >= rhs.get_elapsed_nsec();
}

// The double side is rounded to the nearest nanosecond before comparing, so a 1 ns timestamp
// equals 1.4e-9.
bool operator==(const TypeTimestamp& lhs, double rhs) { return lhs == to_type_timestamp(rhs); }
bool operator!=(const TypeTimestamp& lhs, double rhs) { return lhs != to_type_timestamp(rhs); }
bool operator<(const TypeTimestamp& lhs, double rhs) { return lhs < to_type_timestamp(rhs); }
bool operator>(const TypeTimestamp& lhs, double rhs) { return lhs > to_type_timestamp(rhs); }
bool operator<=(const TypeTimestamp& lhs, double rhs) { return lhs <= to_type_timestamp(rhs); }
bool operator>=(const TypeTimestamp& lhs, double rhs) { return lhs >= to_type_timestamp(rhs); }

bool operator==(double lhs, const TypeTimestamp& rhs) { return to_type_timestamp(lhs) == rhs; }
bool operator!=(double lhs, const TypeTimestamp& rhs) { return to_type_timestamp(lhs) != rhs; }
bool operator<(double lhs, const TypeTimestamp& rhs) { return to_type_timestamp(lhs) < rhs; }
bool operator>(double lhs, const TypeTimestamp& rhs) { return to_type_timestamp(lhs) > rhs; }
bool operator<=(double lhs, const TypeTimestamp& rhs) { return to_type_timestamp(lhs) <= rhs; }
bool operator>=(double lhs, const TypeTimestamp& rhs) { return to_type_timestamp(lhs) >= rhs; }

// Prints seconds with nine fractional digits. -1500000000 ns prints "-1.500000000s" and -5 ns
// prints "-0.000000005s". The sign comes from n because the quotient alone would be 0. The longest
// text is 31 characters.
std::ostream& operator<<(std::ostream& os, const TypeTimestamp& time) {
    const long long n = time.get_elapsed_nsec();
    // Truncating division: the remainder has the sign of n. The magnitudes
    // are taken unsigned, so the most negative count needs no special case.
    const unsigned long long whole = magnitude(n / kNsecPerSec);
    const unsigned long long fraction = magnitude(n % kNsecPerSec);
    char text[48];
    std::snprintf(text, sizeof text, "%s%llu.%09llus", n < 0 ? "-" : "", whole, fraction);
    return os << text;
}

// ---------------------------------------------------------------------------
// TypeSatnavTime

TypeSatnavTime operator+(const TypeSatnavTime& t, double x) {
    // The raw sum may lie outside the week; normalisation then carries it into the week number.
    const TypeSatnavTime sum(t.get_week_number(), t.get_seconds_of_week() + x, t.get_time_reference());
    return correct_for_week_rollover(sum);
}

TypeSatnavTime operator-(const TypeSatnavTime& t, double x) { return t + (-x); }

// Seconds between the two times without normalising either: week 101 at 10 s minus week 100 at
// 604790 s gives -604780 + 604800 = 20.
double operator-(const TypeSatnavTime& t1, const TypeSatnavTime& t2) {
    compare_time_reference(t1, t2);
    const int week_difference = static_cast<int>(t1.get_week_number()) - static_cast<int>(t2.get_week_number());
    const double seconds_difference = t1.get_seconds_of_week() - t2.get_seconds_of_week();
    return seconds_difference + rounded_product(static_cast<double>(week_difference), kSecondsPerWeek);
}

// Equality compares the normalised forms. Unlike the ordering operators, a reference mismatch
// gives false without any report.
bool operator==(const TypeSatnavTime& t1, const TypeSatnavTime& t2) {
    const TypeSatnavTime c1 = correct_for_week_rollover(t1);
    const TypeSatnavTime c2 = correct_for_week_rollover(t2);
    if (c1.get_time_reference() != c2.get_time_reference()) {
        return false;
    }
    if (c1.get_week_number() != c2.get_week_number()) {
        return false;
    }
    return std::fabs(c1.get_seconds_of_week() - c2.get_seconds_of_week()) < kSecondsTolerance;
}

bool operator!=(const TypeSatnavTime& t1, const TypeSatnavTime& t2) { return !(t1 == t2); }

// Weeks decide first, and seconds decide only when the weeks are equal, both after normalisation.
bool operator>(const TypeSatnavTime& t1, const TypeSatnavTime& t2) {
    compare_time_reference(t1, t2);
    const TypeSatnavTime c1 = correct_for_week_rollover(t1);
    const TypeSatnavTime c2 = correct_for_week_rollover(t2);
    const unsigned short w1 = c1.get_week_number();
    const unsigned short w2 = c2.get_week_number();
    if (w1 > w2) {
        return true;
    }
    return w1 == w2 && c1.get_seconds_of_week() > c2.get_seconds_of_week();
}

bool operator>=(const TypeSatnavTime& t1, const TypeSatnavTime& t2) {
    compare_time_reference(t1, t2);
    const TypeSatnavTime c1 = correct_for_week_rollover(t1);
    const TypeSatnavTime c2 = correct_for_week_rollover(t2);
    const unsigned short w1 = c1.get_week_number();
    const unsigned short w2 = c2.get_week_number();
    if (w1 > w2) {
        return true;
    }
    return w1 == w2 && c1.get_seconds_of_week() >= c2.get_seconds_of_week();
}

// Both are built on the negation of >= and >, so they share that operator's reference report and
// normalisation.
bool operator<(const TypeSatnavTime& t1, const TypeSatnavTime& t2) { return !(t1 >= t2); }
bool operator<=(const TypeSatnavTime& t1, const TypeSatnavTime& t2) { return !(t1 > t2); }

// Prints the normalised week in brackets, then the seconds in the stream's current floating
// format.
std::ostream& operator<<(std::ostream& os, const TypeSatnavTime& time) {
    const TypeSatnavTime corrected = correct_for_week_rollover(time);
    const unsigned short week = corrected.get_week_number();
    const double seconds = corrected.get_seconds_of_week();
    return os << "[" << week << "] " << seconds;
}

}  // namespace ulvo23_xtensor
