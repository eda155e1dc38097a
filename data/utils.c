/*
 * Implements the storage helpers shared by the records, and the message-level functions. Fixed
 * arrays are copied or filled with a quiet NaN bit pattern. Counted storage and strings are
 * duplicated, with storage_size rejecting any byte count that size_t cannot hold. On null, each
 * message function prints a line and returns a neutral value; otherwise it lets the
 * record_dispatch table pick the record from the header's message_type.
 */
#include "ulvo23/utils.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "record_dispatch.h"
#include "ulvo23/message_functions.h"

/* These are written with memcpy, so each element gets exactly these bits rather than whatever a
   floating-point assignment would store. */
static const uint64_t quiet_nan_f64_bits = UINT64_C(0x7FF8000000000000);
static const uint32_t quiet_nan_f32_bits = UINT32_C(0x7FC00000);

void ulvo23_fill_quiet_nan_f64(double* elements, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        memcpy(&elements[i], &quiet_nan_f64_bits, sizeof elements[i]);
    }
}

void ulvo23_fill_quiet_nan_f32(float* elements, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        memcpy(&elements[i], &quiet_nan_f32_bits, sizeof elements[i]);
    }
}

void ulvo23_fixed_array_f64(double* target, const double* source, size_t count)
{
    if (source != NULL) {
        memcpy(target, source, count * sizeof *target);
    } else {
        ulvo23_fill_quiet_nan_f64(target, count);
    }
}

void ulvo23_fixed_array_f32(float* target, const float* source, size_t count)
{
    if (source != NULL) {
        memcpy(target, source, count * sizeof *target);
    } else {
        ulvo23_fill_quiet_nan_f32(target, count);
    }
}

/* A 64-bit count may exceed what the platform can address (any count of 2^32
 * bytes or more on a 32-bit target): that is an allocation failure, never a
 * smaller allocation. */
static int storage_size(uint64_t count, size_t element_size, size_t* size)
{
    /* A zero element size would divide by zero, so it fails too. Example: on a 32-bit target with
       8-byte elements, SIZE_MAX / 8 = 536870911, so a count of 536870912 fails instead of wrapping
       to a small size. */
    if (element_size == 0 || count > (uint64_t)(SIZE_MAX / element_size)) {
        return 0;
    }
    *size = (size_t)count * element_size;
    return 1;
}

void* ulvo23_duplicate(const void* source, uint64_t count, size_t element_size)
{
    size_t size;
    if (!storage_size(count, element_size, &size)) {
        return NULL;
    }
    /* With a zero count, malloc(0) may return null, which the caller then reads as failure. */
    void* storage = malloc(size);
    if (storage != NULL) {
        memcpy(storage, source, size);
    }
    return storage;
}

void* ulvo23_allocate_zeroed(uint64_t count, size_t element_size)
{
    size_t size;
    if (!storage_size(count, element_size, &size)) {
        return NULL;
    }
    /* calloc checks the product itself; storage_size is still needed because the cast to size_t
       would silently truncate a 64-bit count. */
    return calloc((size_t)count, element_size);
}

char* ulvo23_duplicate_string(const char* source)
{
    /* source must not be null, since strlen runs on it unguarded; the +1 also copies the
       terminating NUL. */
    size_t size = strlen(source) + 1;
    char* copy = (char*)malloc(size);
    if (copy != NULL) {
        memcpy(copy, source, size);
    }
    return copy;
}

/* --- message-level functions ------------------------------------------------ */

bool ulvo23_is_core_message(const Ulvo23TypeHeader* message)
{
    if (message == NULL) {
        printf("is_core_message received a NULL pointer\n");
        return false;
    }
    /* ULVO_MEASUREMENT_VELOCITY is the last core type (49). The unsigned compare turns a negative
       type into a huge number, so -1 reads as 4294967295 and is not core. */
    return ulvo23_type_number(message) <= (uint32_t)ULVO_MEASUREMENT_VELOCITY;
}

Ulvo23TypeTimestamp ulvo23_get_time(const Ulvo23TypeHeader* message)
{
    Ulvo23TypeTimestamp time = {0};
    if (message == NULL) {
        printf("ulvo23_get_time received a NULL pointer\n");
        return time;
    }
    /* Only read through the pointer. */
    const Ulvo23TypeTimestamp* time_of_validity =
        ulvo23_dispatch_time_of_validity((Ulvo23TypeHeader*)message);
    if (time_of_validity == NULL) {
        printf("ulvo23_get_time: cannot get time from message of type %i\n",
               ulvo23_signed_type(ulvo23_type_number(message)));
        return time;
    }
    /* The value is returned as a copy, so the caller cannot change the message through it. */
    return *time_of_validity;
}

void ulvo23_set_time(Ulvo23TypeHeader* message, Ulvo23TypeTimestamp time)
{
    if (message == NULL) {
        printf("ulvo23_set_time received a NULL pointer\n");
        return;
    }
    Ulvo23TypeTimestamp* time_of_validity = ulvo23_dispatch_time_of_validity(message);
    if (time_of_validity == NULL) {
        printf("ulvo23_set_time: cannot get time from message of type %i\n",
               ulvo23_signed_type(ulvo23_type_number(message)));
        return;
    }
    *time_of_validity = time;
}

Ulvo23TypeHeader* ulvo23_copy_message(const Ulvo23TypeHeader* message)
{
    if (message == NULL) {
        printf("ulvo23_copy_message received a NULL pointer\n");
        return NULL;
    }
    return ulvo23_dispatch_copy(message);
}
