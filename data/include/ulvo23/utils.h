/* Helpers shared by every record of the data library: export and enumeration
 * macros, and the storage rules of the field kinds (quiet-NaN fill of fixed
 * arrays, duplication of counted storage and of strings). */
#ifndef ULVO23_UTILS_H
#define ULVO23_UTILS_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define ULVO23_API
#else
#define ULVO23_API __attribute__((visibility("default")))
#endif

/* Every enumeration of the message set is 32 bits wide. C++ gets the width
 * spelled out, so that any 32-bit value a record holds is a valid value of the
 * enumeration type there too. */
#ifdef __cplusplus
#define ULVO23_ENUM_BASE : int32_t
#else
#define ULVO23_ENUM_BASE
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The quiet NaN that stands for an absent element of a fixed array:
 * 0x7FF8000000000000 for 64-bit and 0x7FC00000 for 32-bit elements. */
ULVO23_API void ulvo23_fill_quiet_nan_f64(double* elements, size_t count);
ULVO23_API void ulvo23_fill_quiet_nan_f32(float* elements, size_t count);

/* Fixed arrays: copy `count` elements from `source`, or fill with quiet NaN
 * when `source` is a null pointer. */
ULVO23_API void ulvo23_fixed_array_f64(double* target, const double* source, size_t count);
ULVO23_API void ulvo23_fixed_array_f32(float* target, const float* source, size_t count);

/* New storage holding a copy of `count` elements of `element_size` bytes, or a
 * null pointer when the storage cannot be allocated or its size in bytes does
 * not fit the address space. Callers ask only for a non-zero count. */
ULVO23_API void* ulvo23_duplicate(const void* source, uint64_t count, size_t element_size);

/* New zeroed storage for `count` elements, with the same failure rule. */
ULVO23_API void* ulvo23_allocate_zeroed(uint64_t count, size_t element_size);

/* A new owned copy of a NUL-terminated string, or a null pointer. */
ULVO23_API char* ulvo23_duplicate_string(const char* source);

#ifdef __cplusplus
}
#endif

#endif /* ULVO23_UTILS_H */
