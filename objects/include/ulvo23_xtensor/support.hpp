// Helpers shared by the wrapper classes: the null-pointer error and the
// crossing of every field kind between records and wrapper values.
//
// Arguments are checked completely before a record is touched, so a failing
// constructor or setter changes nothing: wrong fixed-array shapes and
// non-square matrices are std::invalid_argument, arrays and lists longer than
// their count field can hold are std::length_error, wrapper arguments that
// hold no record raise their class's null-pointer error, and storage that
// cannot be allocated is std::bad_alloc.
#ifndef ULVO23_XTENSOR_SUPPORT_HPP
#define ULVO23_XTENSOR_SUPPORT_HPP

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <xtensor/xadapt.hpp>

#include "xtensor-python/pyarray.hpp"

extern "C" {
#include "ulvo23/utils.h"
}

namespace ulvo23_xtensor::detail {

// The runtime error of an object that holds no record.
[[noreturn]] void throw_null_record(const char* class_name);

// Text of a shape, as "{6, 6}".
std::string shape_text(const std::vector<std::size_t>& shape);

template <class T>
std::vector<std::size_t> shape_of(const xt::pyarray<T>& array)
{
    const auto& shape = array.shape();
    return std::vector<std::size_t>(shape.begin(), shape.end());
}

// A new array of the given shape holding a copy of as many elements as the
// shape holds; `elements` is read only when the shape holds some.
template <class T, class Shape = std::initializer_list<std::size_t>>
xt::pyarray<T> new_array(const T* elements, const Shape& shape)
{
    return xt::pyarray<T>::from_elements(elements, shape);
}

// ---- fixed arrays --------------------------------------------------------

// The elements of an argument of exactly the field's shape, in row-major order.
template <class T, std::size_t N>
std::array<T, N> fixed_array_values(const xt::pyarray<T>& argument, const std::vector<std::size_t>& shape,
                                    const char* class_name, const char* field_name)
{
    if (shape_of(argument) != shape) {
        throw std::invalid_argument(std::string(class_name) + "." + field_name + " takes an array of shape " +
                                    shape_text(shape) + ", not " + shape_text(shape_of(argument)));
    }
    std::array<T, N> values{};
    argument.copy_to(values.data());
    return values;
}

// ---- counted arrays and square matrices ----------------------------------

// Elements of a counted-array argument in row-major order; the count field
// of type Count must be able to hold their number.
template <class Count, class T>
std::vector<T> counted_array_values(const xt::pyarray<T>& argument, const char* class_name,
                                    const char* field_name)
{
    const std::size_t size = argument.size();
    if (static_cast<std::uint64_t>(size) > std::numeric_limits<Count>::max()) {
        throw std::length_error(std::string(class_name) + "." + field_name + " holds at most " +
                                std::to_string(std::numeric_limits<Count>::max()) + " elements, not " +
                                std::to_string(size));
    }
    std::vector<T> values(size);
    if (size != 0) {
        argument.copy_to(values.data());
    }
    return values;
}

// Order n of a square-matrix argument: its second extent when it has two
// dimensions (which must then be equal), 0 for any other number of dimensions.
template <class Count, class T>
std::size_t square_matrix_order(const xt::pyarray<T>& argument, const char* class_name, const char* field_name)
{
    const auto shape = shape_of(argument);
    if (shape.size() != 2) {
        return 0;
    }
    if (shape[0] != shape[1]) {
        throw std::invalid_argument(std::string(class_name) + "." + field_name +
                                    " takes a square matrix, not one of shape " + shape_text(shape));
    }
    if (static_cast<std::uint64_t>(shape[1]) > std::numeric_limits<Count>::max()) {
        throw std::length_error(std::string(class_name) + "." + field_name + " holds at most " +
                                std::to_string(std::numeric_limits<Count>::max()) + " by " +
                                std::to_string(std::numeric_limits<Count>::max()) + " elements");
    }
    return shape[1];
}

// The n by n elements of a square-matrix argument in row-major order.
template <class T>
std::vector<T> square_matrix_values(const xt::pyarray<T>& argument, std::size_t n)
{
    std::vector<T> values(n * n);
    if (n != 0) {
        argument.copy_to(values.data());
    }
    return values;
}

// Replaces owned storage by a copy of `values` (no storage when empty), then
// sets the count. Nothing changes when the new storage cannot be allocated.
template <class T, class Count>
void replace_storage(T*& storage, Count& count, const std::vector<T>& values, std::size_t new_count)
{
    T* replacement = nullptr;
    if (!values.empty()) {
        replacement = static_cast<T*>(ulvo23_duplicate(values.data(), values.size(), sizeof(T)));
        if (replacement == nullptr) {
            throw std::bad_alloc();
        }
    }
    std::free(storage);
    storage = replacement;
    count = static_cast<Count>(new_count);
}

// A counted array reads as shape {count}; one without storage reads empty.
template <class T, class Count>
xt::pyarray<T> counted_array(const T* storage, Count count)
{
    if (storage == nullptr) {
        return new_array<T>(nullptr, {0});
    }
    return new_array(storage, {static_cast<std::size_t>(count)});
}

// A square matrix reads as shape {n, n}; one without storage as {0, 0}.
template <class T, class Count>
xt::pyarray<T> square_matrix(const T* storage, Count n)
{
    if (storage == nullptr) {
        return new_array<T>(nullptr, {0, 0});
    }
    return new_array(storage, {static_cast<std::size_t>(n), static_cast<std::size_t>(n)});
}

// ---- embedded records and lists --------------------------------------------

// A wrapper owning a freshly made copy of a record.
template <class Wrapper, class Record>
Wrapper owning(Record* copy)
{
    if (copy == nullptr) {
        throw std::bad_alloc();
    }
    return Wrapper(copy, true);
}

// Makes `target` a deep copy of `source`, releasing what `target` owned.
// Nothing changes when the copy cannot be made.
template <class Record>
void replace_record(Record& target, const Record& source, Record* (*copy)(const Record*),
                    void (*free_members)(Record*))
{
    Record* fresh = copy(&source);
    if (fresh == nullptr) {
        throw std::bad_alloc();
    }
    free_members(&target);
    target = *fresh;
    std::free(fresh);
}

// The records of a list argument, as a contiguous array that `_new` can copy
// from. Every element must hold a record, and the count field of type Count
// must be able to hold their number.
template <class Count, class Wrapper>
auto list_records(const std::vector<Wrapper>& elements, const char* class_name, const char* field_name)
{
    using Record = std::remove_pointer_t<decltype(std::declval<const Wrapper&>().get_ulvo_c())>;
    if (elements.size() > std::numeric_limits<Count>::max()) {
        throw std::length_error(std::string(class_name) + "." + field_name + " holds at most " +
                                std::to_string(std::numeric_limits<Count>::max()) + " entries, not " +
                                std::to_string(elements.size()));
    }
    std::vector<Record> records;
    records.reserve(elements.size());
    for (const Wrapper& element : elements) {
        element.nullptr_check();
        records.push_back(*element.get_ulvo_c());
    }
    return records;
}

// New wrappers, each owning a copy of one list element.
template <class Wrapper, class Record, class Count>
std::vector<Wrapper> list_copies(const Record* storage, Count count, Record* (*copy)(const Record*))
{
    std::vector<Wrapper> copies;
    if (storage == nullptr) {
        return copies;
    }
    copies.reserve(count);
    for (Count i = 0; i < count; ++i) {
        copies.push_back(owning<Wrapper>(copy(&storage[i])));
    }
    return copies;
}

// Replaces a record list by deep copies of `records`, releasing the old
// elements; nothing changes when a copy cannot be made.
template <class Record, class Count>
void replace_list(Record*& storage, Count& count, const std::vector<Record>& records,
                  Record* (*copy)(const Record*), void (*free_members)(Record*))
{
    Record* replacement = nullptr;
    if (!records.empty()) {
        replacement = static_cast<Record*>(ulvo23_allocate_zeroed(records.size(), sizeof(Record)));
        if (replacement == nullptr) {
            throw std::bad_alloc();
        }
        for (std::size_t i = 0; i < records.size(); ++i) {
            Record* fresh = copy(&records[i]);
            if (fresh == nullptr) {
                for (std::size_t j = 0; j < i; ++j) {
                    free_members(&replacement[j]);
                }
                std::free(replacement);
                throw std::bad_alloc();
            }
            replacement[i] = *fresh;
            std::free(fresh);
        }
    }
    if (storage != nullptr) {
        for (Count i = 0; i < count; ++i) {
            free_members(&storage[i]);
        }
        std::free(storage);
    }
    storage = replacement;
    count = static_cast<Count>(records.size());
}

// ---- owned strings ---------------------------------------------------------

std::string string_value(const char* stored, const char* class_name, const char* field_name);

// Replaces an owned string by a copy of `value` up to its first NUL.
void replace_string(char*& stored, const std::string& value);

}  // namespace ulvo23_xtensor::detail

#endif  // ULVO23_XTENSOR_SUPPORT_HPP
