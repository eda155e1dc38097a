/*
 * Builds the wrappers' error messages, which name the class and field and show shapes as braced
 * lists. It reads and replaces C strings held in records, and on Linux asks the kernel to back
 * large storage with huge pages. Each throw helper builds its whole message first and then throws,
 * so callers can keep the error path short.
 */
#include "ulvo23_xtensor/support.hpp"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace ulvo23_xtensor::detail {

void throw_null_record(const char* class_name)
{
    throw std::runtime_error(std::string(class_name) + " is holding a null pointer to ULVO-C data!");
}

// Formats extents as a braced, comma-separated list: {2, 3} gives "{2, 3}" and an empty shape
// gives "{}".
std::string shape_text(const std::vector<std::size_t>& shape)
{
    std::string text = "{";
    for (std::size_t i = 0; i < shape.size(); ++i) {
        text += (i == 0 ? "" : ", ") + std::to_string(shape[i]);
    }
    return text + "}";
}

void advise_huge_pages(void* storage, std::size_t bytes) noexcept
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // NumPy's threshold (4 MiB) and rule: the whole pages inside the storage.
    constexpr std::size_t threshold = std::size_t{1} << 22;
    // Read once and kept; a failing sysconf (zero or negative) turns the advice off.
    static const long page_size = sysconf(_SC_PAGESIZE);
    if (bytes < threshold || page_size <= 0) {
        return;
    }
    const auto page = static_cast<std::uintptr_t>(page_size);
    const auto start = reinterpret_cast<std::uintptr_t>(storage);
    // Distance to the first page boundary at or after storage. With 4096-byte pages and storage at
    // 0x1010 it is 4080, and at an aligned address it is 0. Since bytes is at least 4 MiB, bytes -
    // offset cannot underflow.
    const std::uintptr_t offset = (page - start % page) % page;
    // The advice is only a hint, so its result is ignored and the function stays noexcept.
    static_cast<void>(madvise(reinterpret_cast<void*>(start + offset), bytes - offset, MADV_HUGEPAGE));
#else
    static_cast<void>(storage);
    static_cast<void>(bytes);
#endif
}

void throw_shape(const char* class_name, const char* field_name, std::initializer_list<std::size_t> shape,
                 const pybind11::ssize_t* given, std::size_t given_dimensions)
{
    // NumPy's signed extents are turned into size_t so the given shape prints like the expected
    // one.
    std::vector<std::size_t> given_shape(given_dimensions);
    for (std::size_t d = 0; d < given_dimensions; ++d) {
        given_shape[d] = static_cast<std::size_t>(given[d]);
    }
    throw std::invalid_argument(std::string(class_name) + "." + field_name + " takes an array of shape " +
                                shape_text(shape) + ", not " + shape_text(given_shape));
}

void throw_shared_length(const char* class_name, const char* field_name, const char* count_name,
                         std::size_t count, const std::string& expected, std::size_t given)
{
    throw std::invalid_argument(std::string(class_name) + "." + field_name + " takes " + expected + " (" +
                                count_name + " = " + std::to_string(count) + ") or none, not " +
                                std::to_string(given));
}

// Copies the stored C string; a null one throws std::logic_error naming the field.
std::string string_value(const char* stored, const char* class_name, const char* field_name)
{
    if (stored == nullptr) {
        throw std::logic_error(std::string(class_name) + "." + field_name + " holds no string");
    }
    return std::string(stored);
}

void replace_string(char*& stored, const std::string& value)
{
    // The new copy is made before the old string is freed, so when the copy fails the stored
    // pointer is left untouched.
    char* replacement = ulvo23_duplicate_string(value.c_str());
    if (replacement == nullptr) {
        throw std::bad_alloc();
    }
    std::free(stored);
    stored = replacement;
}

}  // namespace ulvo23_xtensor::detail
