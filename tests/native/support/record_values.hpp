// Values the tests of the data library's records build with and compare
// against: the bit patterns of floating-point values (a quiet NaN is told
// apart from other NaNs only by its bits), and small argument arrays.
#ifndef ULVO23_TESTS_RECORD_VALUES_HPP
#define ULVO23_TESTS_RECORD_VALUES_HPP

#include <cstdint>
#include <cstring>

#include "ulvo23/ulvo23.h"

namespace ulvo23_tests {

inline std::uint64_t bits(double value)
{
    std::uint64_t result;
    std::memcpy(&result, &value, sizeof result);
    return result;
}

inline std::uint32_t bits(float value)
{
    std::uint32_t result;
    std::memcpy(&result, &value, sizeof result);
    return result;
}

// What a fixed array given no values holds.
inline constexpr std::uint64_t quiet_nan_f64 = 0x7FF8000000000000ULL;
inline constexpr std::uint32_t quiet_nan_f32 = 0x7FC00000U;

inline const double covariance_3x3[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
inline const std::uint8_t descriptor_bytes[5] = {10, 20, 30, 40, 250};
inline const Ulvo23TypeIntegrity two_entries[2] = {{ULVO_TYPE_INTEGRITY_INTEGRITY_METHOD_RESERVED, 0.5},
                                                   {ULVO_TYPE_INTEGRITY_INTEGRITY_METHOD_RESERVED, 0.25}};

// A geodetic remote point at (0.5, 1.5, 2.5) whose covariance is of order n
// (n * n values from covariance). Released with _free.
inline Ulvo23TypeRemotePoint* remote_point_record(std::uint32_t id, std::uint8_t n, const double* covariance)
{
    return ulvo23_type_remote_point_new(1, id, ULVO_TYPE_REMOTE_POINT_POSITION_REFERENCE_FRAME_GEODETIC, 0.5, 1.5, 2.5,
                                        n, covariance);
}

}  // namespace ulvo23_tests

#endif  // ULVO23_TESTS_RECORD_VALUES_HPP
