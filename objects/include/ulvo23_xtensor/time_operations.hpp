#ifndef ULVO23_XTENSOR_TIME_OPERATIONS_HPP
#define ULVO23_XTENSOR_TIME_OPERATIONS_HPP

// Arithmetic, comparison and text output of the two time classes.
//
// TypeTimestamp arithmetic is integer arithmetic on the signed 64-bit
// nanosecond count: a double operand (seconds) is first rounded to whole
// nanoseconds by to_type_timestamp, sums and differences wrap modulo 2^64.
//
// TypeSatnavTime arithmetic works on week number and seconds of week and
// moves whole weeks between the two (week-rollover correction); warnings go
// to std::cerr and never stop an operation.

#include <ostream>

#include "ulvo23_xtensor/TypeSatnavTime.hpp"
#include "ulvo23_xtensor/TypeTimestamp.hpp"

namespace ulvo23_xtensor {

// Seconds to whole nanoseconds, rounded half away from zero.
// Throws std::invalid_argument for a NaN, std::overflow_error for an infinity
// or a value whose nanosecond count does not fit a signed 64-bit integer.
TypeTimestamp to_type_timestamp(double t);
// sec * 1000000000 + nsec, wrapping modulo 2^64; nsec is not normalised.
TypeTimestamp to_type_timestamp(long long sec, long long nsec);
// The count times 1e-9.
double to_seconds(const TypeTimestamp& time);

TypeTimestamp operator+(const TypeTimestamp& lhs, const TypeTimestamp& rhs);
TypeTimestamp operator+(const TypeTimestamp& lhs, double rhs);
TypeTimestamp operator+(double lhs, const TypeTimestamp& rhs);
TypeTimestamp operator-(const TypeTimestamp& lhs, const TypeTimestamp& rhs);
TypeTimestamp operator-(const TypeTimestamp& lhs, double rhs);
TypeTimestamp operator-(double lhs, const TypeTimestamp& rhs);

bool operator==(const TypeTimestamp& lhs, const TypeTimestamp& rhs);
bool operator!=(const TypeTimestamp& lhs, const TypeTimestamp& rhs);
bool operator<(const TypeTimestamp& lhs, const TypeTimestamp& rhs);
bool operator>(const TypeTimestamp& lhs, const TypeTimestamp& rhs);
bool operator<=(const TypeTimestamp& lhs, const TypeTimestamp& rhs);
bool operator>=(const TypeTimestamp& lhs, const TypeTimestamp& rhs);

bool operator==(const TypeTimestamp& lhs, double rhs);
bool operator!=(const TypeTimestamp& lhs, double rhs);
bool operator<(const TypeTimestamp& lhs, double rhs);
bool operator>(const TypeTimestamp& lhs, double rhs);
bool operator<=(const TypeTimestamp& lhs, double rhs);
bool operator>=(const TypeTimestamp& lhs, double rhs);

bool operator==(double lhs, const TypeTimestamp& rhs);
bool operator!=(double lhs, const TypeTimestamp& rhs);
bool operator<(double lhs, const TypeTimestamp& rhs);
bool operator>(double lhs, const TypeTimestamp& rhs);
bool operator<=(double lhs, const TypeTimestamp& rhs);
bool operator>=(double lhs, const TypeTimestamp& rhs);

// Writes the count as seconds with nine fraction digits, e.g. "-1.500000000s".
std::ostream& operator<<(std::ostream& os, const TypeTimestamp& time);

// t + x seconds, rollover-corrected.
TypeSatnavTime operator+(const TypeSatnavTime& t, double x);
// t + (-x).
TypeSatnavTime operator-(const TypeSatnavTime& t, double x);
// Difference t1 - t2 in seconds, on the stored values.
double operator-(const TypeSatnavTime& t1, const TypeSatnavTime& t2);

bool operator==(const TypeSatnavTime& t1, const TypeSatnavTime& t2);
bool operator!=(const TypeSatnavTime& t1, const TypeSatnavTime& t2);
bool operator>(const TypeSatnavTime& t1, const TypeSatnavTime& t2);
bool operator>=(const TypeSatnavTime& t1, const TypeSatnavTime& t2);
bool operator<(const TypeSatnavTime& t1, const TypeSatnavTime& t2);
bool operator<=(const TypeSatnavTime& t1, const TypeSatnavTime& t2);

// Writes "[week] seconds" of the corrected time, seconds in the stream's format.
std::ostream& operator<<(std::ostream& os, const TypeSatnavTime& time);

}  // namespace ulvo23_xtensor

#endif  // ULVO23_XTENSOR_TIME_OPERATIONS_HPP
