// Helpers shared by the wrapper classes: the null-pointer error and the
// crossing of every field kind between records and wrapper values.
//
// Arguments are checked completely before a record is touched, so a failing
// constructor or setter changes nothing: wrong fixed-array shapes,
// non-square matrices and members whose length disagrees with a count they
// share are std::invalid_argument, arrays and lists longer than
// their count field can hold are std::length_error, wrapper arguments that
// hold no record raise their class's null-pointer error, and storage that
// cannot be allocated is std::bad_alloc.
#ifndef ULVO23_XTENSOR_SUPPORT_HPP
#define ULVO23_XTENSOR_SUPPORT_HPP

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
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

// ---- element types ---------------------------------------------------------

// Arrays cross as xt::pyarray<long long> where the record stores int64_t.
// The two are distinct types on LP64 targets (int64_t is long there) and the
// same type on 32-bit ARM; either way they have the same width, so elements
// convert between them exactly. Every other element type is stored as it
// crosses.
static_assert(sizeof(long long) == sizeof(std::int64_t), "64-bit array elements are long long");

template <class T>
struct stored_element {
    using type = T;
};
template <>
struct stored_element<long long> {
    using type = std::int64_t;
};
// The element type a record stores for an array that crosses as xt::pyarray<T>.
template <class T>
using stored_element_t = typename stored_element<T>::type;

template <class Stored>
struct crossing_element {
    using type = Stored;
};
template <>
struct crossing_element<std::int64_t> {
    using type = long long;
};
// The xt::pyarray element type of an array whose record stores Stored.
template <class Stored>
using crossing_element_t = typename crossing_element<Stored>::type;

// A new array of the given shape holding a copy of as many stored elements as
// the shape holds; `elements` is read only when the shape holds some. Stored
// and crossing element types have the same width and are copied bytewise.
template <class Stored, class Shape = std::initializer_list<std::size_t>>
xt::pyarray<crossing_element_t<Stored>> new_array(const Stored* elements, const Shape& shape)
{
    using T = crossing_element_t<Stored>;
    static_assert(sizeof(T) == sizeof(Stored), "stored and crossing elements have one width");
    return xt::pyarray<T>::from_elements(static_cast<const T*>(static_cast<const void*>(elements)), shape);
}

// ---- storage of counted arrays and square matrices ---------------------------

// Storage on its way into a record: malloc'd, and freed unless handed over
// with release().
template <class T>
class OwnedStorage {
public:
    OwnedStorage() = default;
    explicit OwnedStorage(T* storage) noexcept : storage_(storage) {}
    OwnedStorage(OwnedStorage&& other) noexcept : storage_(std::exchange(other.storage_, nullptr)) {}
    OwnedStorage(const OwnedStorage&) = delete;
    OwnedStorage& operator=(const OwnedStorage&) = delete;
    OwnedStorage& operator=(OwnedStorage&&) = delete;
    ~OwnedStorage() { std::free(storage_); }

    T* release() noexcept { return std::exchange(storage_, nullptr); }

private:
    T* storage_ = nullptr;
};

// Advises the kernel to back large new storage with huge pages, as NumPy does
// for its own arrays: fewer page faults while it is filled and fewer TLB
// misses when it is read. Advice only; nothing changes where it is not taken.
void advise_huge_pages(void* storage, std::size_t bytes) noexcept;

// New storage holding the argument's first `count` elements in row-major
// order, as the record stores them, or none when `count` is 0; `count` is at
// most the argument's size. The storage is not zeroed first: the elements are
// copied once, straight from the NumPy buffer (see xt::pyarray::copy_to).
template <class T>
OwnedStorage<stored_element_t<T>> copy_first_elements(const xt::pyarray<T>& argument, std::size_t count)
{
    using Stored = stored_element_t<T>;
    if (count == 0) {
        return {};
    }
    if (count > argument.size()) {
        throw std::logic_error("copy_first_elements: " + std::to_string(count) + " of " +
                               std::to_string(argument.size()) + " elements");
    }
    // A NumPy array's size in bytes fits the address space.
    auto* elements = static_cast<Stored*>(std::malloc(count * sizeof(Stored)));
    if (elements == nullptr) {
        throw std::bad_alloc();
    }
    OwnedStorage<Stored> storage(elements);
    advise_huge_pages(elements, count * sizeof(Stored));
    argument.copy_to(elements, count);
    return storage;
}

// New storage holding all the argument's elements, as copy_first_elements
// does; `count` is the argument's size or 0 (no storage).
template <class T>
OwnedStorage<stored_element_t<T>> copy_elements(const xt::pyarray<T>& argument, std::size_t count)
{
    if (count != 0 && count != argument.size()) {
        throw std::logic_error("copy_elements: " + std::to_string(count) + " of " + std::to_string(argument.size()) +
                               " elements");
    }
    return copy_first_elements(argument, count);
}

// ---- fixed arrays --------------------------------------------------------

[[noreturn]] void throw_shape(const char* class_name, const char* field_name, std::initializer_list<std::size_t> shape,
                              const pybind11::ssize_t* given, std::size_t given_dimensions);

// Throws std::invalid_argument unless the argument has exactly the field's
// shape; its elements can then be copied to the field with copy_to.
template <class T>
void check_fixed_shape(const xt::pyarray<T>& argument, std::initializer_list<std::size_t> shape,
                       const char* class_name, const char* field_name)
{
    const auto& array = argument.ndarray();
    const auto dimensions = static_cast<std::size_t>(array.ndim());
    bool same = dimensions == shape.size();
    for (std::size_t d = 0; same && d < dimensions; ++d) {
        same = static_cast<std::size_t>(array.shape()[d]) == shape.begin()[d];
    }
    if (!same) {
        throw_shape(class_name, field_name, shape, array.shape(), dimensions);
    }
}

// ---- counted arrays and square matrices ----------------------------------

// Number of elements of a counted-array argument; the count field of type
// Count must be able to hold it.
template <class Count, class T>
std::size_t counted_array_size(const xt::pyarray<T>& argument, const char* class_name, const char* field_name)
{
    const std::size_t size = argument.size();
    if (static_cast<std::uint64_t>(size) > std::numeric_limits<Count>::max()) {
        throw std::length_error(std::string(class_name) + "." + field_name + " holds at most " +
                                std::to_string(std::numeric_limits<Count>::max()) + " elements, not " +
                                std::to_string(size));
    }
    return size;
}

// Order n of a square-matrix argument: its second extent when it has two
// dimensions (which must then be equal), 0 for any other number of dimensions.
template <class Count, class T>
std::size_t square_matrix_order(const xt::pyarray<T>& argument, const char* class_name, const char* field_name)
{
    const auto& array = argument.ndarray();
    if (array.ndim() != 2) {
        return 0;
    }
    const auto rows = static_cast<std::size_t>(array.shape()[0]);
    const auto columns = static_cast<std::size_t>(array.shape()[1]);
    if (rows != columns) {
        throw std::invalid_argument(std::string(class_name) + "." + field_name +
                                    " takes a square matrix, not one of shape " + shape_text({rows, columns}));
    }
    if (static_cast<std::uint64_t>(columns) > std::numeric_limits<Count>::max()) {
        throw std::length_error(std::string(class_name) + "." + field_name + " holds at most " +
                                std::to_string(std::numeric_limits<Count>::max()) + " by " +
                                std::to_string(std::numeric_limits<Count>::max()) + " elements");
    }
    return columns;
}

// Replaces owned storage by the argument's `element_count` elements (no
// storage when there are none), then sets the count to `new_count`. Nothing
// changes when the new storage cannot be allocated.
template <class Stored, class Count, class T>
void replace_storage(Stored*& storage, Count& count, const xt::pyarray<T>& argument, std::size_t element_count,
                     std::size_t new_count)
{
    static_assert(std::is_same_v<Stored, stored_element_t<T>>, "the record stores the argument's elements");
    Stored* replacement = copy_elements(argument, element_count).release();
    std::free(storage);
    storage = replacement;
    count = static_cast<Count>(new_count);
}

// A counted array reads as shape {count}; one without storage reads empty.
template <class T, class Count>
xt::pyarray<crossing_element_t<T>> counted_array(const T* storage, Count count)
{
    if (storage == nullptr) {
        return new_array<T>(nullptr, {0});
    }
    return new_array(storage, {static_cast<std::size_t>(count)});
}

// A square matrix reads as shape {n, n}; one without storage as {0, 0}.
template <class T, class Count>
xt::pyarray<crossing_element_t<T>> square_matrix(const T* storage, Count n)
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

// Throws the null-pointer error of the argument's own class when it holds no
// record. The one polymorphic wrapper is TypeHeader, the base of the message
// classes: a message object passed as a TypeHeader is checked through a
// virtual getter, so that the error names the message's class.
template <class Wrapper>
void check_record(const Wrapper& argument)
{
    if constexpr (std::is_polymorphic_v<Wrapper>) {
        static_cast<void>(argument.get_message_type());
    } else {
        argument.nullptr_check();
    }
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

// ---- optional nested records -------------------------------------------------
//
// An optional nested record is valid while its bool flag is set. The setter
// stores a deep copy whatever the flag says (replace_record above: what the
// field held before is released, flag set or not) and leaves the flag alone;
// a record made by `_new` or `_copy` holds an all-zero nested record while
// its flag is clear.

// The record an optional nested argument gives `_new`: a null pointer while
// the flag is clear (the argument is then neither read nor checked), else the
// argument's record, which must exist.
template <class Wrapper>
auto optional_record_argument(bool flag, const Wrapper& argument) -> decltype(argument.get_ulvo_c())
{
    if (!flag) {
        return nullptr;
    }
    argument.nullptr_check();
    return argument.get_ulvo_c();
}

// An optional nested record reads as a wrapper owning a copy while its flag is
// set, and as a wrapper holding no record (its owner flag set) while it is clear.
template <class Wrapper, class Record>
Wrapper optional_record(bool flag, const Record& nested, Record* (*copy)(const Record*))
{
    if (!flag) {
        return Wrapper(nullptr, true);
    }
    return owning<Wrapper>(copy(&nested));
}

// Releases what an optional nested record owns while its flag is clear (a
// record the setter stored then), which the containing record's `_free_members`
// leaves alone; the field is left all zero. An object calls this on a record
// it owns just before releasing it.
template <class Record>
void release_unflagged(bool flag, Record& nested, void (*free_members)(Record*))
{
    if (!flag) {
        free_members(&nested);
        std::memset(&nested, 0, sizeof nested);
    }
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

// New owned list storage holding deep copies of `records`, or null when there
// are none. Nothing is kept when a copy cannot be made.
template <class Record>
Record* duplicate_records(const std::vector<Record>& records, Record* (*copy)(const Record*),
                          void (*free_members)(Record*))
{
    if (records.empty()) {
        return nullptr;
    }
    auto* storage = static_cast<Record*>(ulvo23_allocate_zeroed(records.size(), sizeof(Record)));
    if (storage == nullptr) {
        throw std::bad_alloc();
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        Record* fresh = copy(&records[i]);
        if (fresh == nullptr) {
            for (std::size_t j = 0; j < i; ++j) {
                free_members(&storage[j]);
            }
            std::free(storage);
            throw std::bad_alloc();
        }
        storage[i] = *fresh;
        std::free(fresh);
    }
    return storage;
}

// Releases list storage of `count` elements and what each element owns.
template <class Record>
void release_records(Record*& storage, std::size_t count, void (*free_members)(Record*))
{
    if (storage != nullptr) {
        for (std::size_t i = 0; i < count; ++i) {
            free_members(&storage[i]);
        }
        std::free(storage);
        storage = nullptr;
    }
}

// Replaces a record list by deep copies of `records`, releasing the old
// elements; nothing changes when a copy cannot be made.
template <class Record, class Count>
void replace_list(Record*& storage, Count& count, const std::vector<Record>& records,
                  Record* (*copy)(const Record*), void (*free_members)(Record*))
{
    Record* replacement = duplicate_records(records, copy, free_members);
    release_records(storage, count, free_members);
    storage = replacement;
    count = static_cast<Count>(records.size());
}

// ---- counts shared by several members ---------------------------------------
//
// One count field may size several counted arrays, square matrices and record
// lists of a record: its members. The record keeps a single count for all of
// them, so the wrapper keeps the storage of every member either absent or of
// exactly that count (n elements, n by n for a matrix, n records for a list),
// and never reads or writes beyond it:
//
// - Field constructor: the leading member's argument sets n by the rule of its
//   kind (the element count of an array, the order of a matrix, the length of
//   a list). Every other member's argument holds exactly n (n times n)
//   elements, taken in row-major order, or none, which leaves that member
//   without storage; any other length is std::invalid_argument, raised before
//   anything is allocated. A counted array that takes a prefix
//   (shared_array_prefix_size) may be longer: it holds at least n elements,
//   of which the first n in row-major order are stored, or none.
// - Setters (replace_shared): an argument that keeps n replaces its own member
//   only; one that changes n sets it and releases the storage of the other
//   members, which then read as empty. A member that keeps the count
//   (replace_keeping_count) takes exactly n or nothing (nothing releases it)
//   and never changes n.
// - Copies: the copy's n comes from the leading member's getter, and a member
//   whose getter length disagrees with it is copied as absent, so a copy never
//   fails on an object that reads consistently.

// An array or square matrix that shares its count, as a setter sees it.
template <class T>
struct SharedArray {
    T*& storage;
};

template <class T>
SharedArray<T> shared_array(T*& storage)
{
    return {storage};
}

// A record list that shares its count, with its element record's functions.
template <class Record>
struct SharedList {
    Record*& storage;
    Record* (*copy)(const Record*);
    void (*free_members)(Record*);
};

template <class Record>
SharedList<Record> shared_list(Record*& storage, Record* (*copy)(const Record*), void (*free_members)(Record*))
{
    return {storage, copy, free_members};
}

template <class T>
T* new_storage(const SharedArray<T>& /*member*/, OwnedStorage<T>&& elements)
{
    return elements.release();
}

template <class Record>
Record* new_storage(const SharedList<Record>& member, const std::vector<Record>& records)
{
    return duplicate_records(records, member.copy, member.free_members);
}

template <class T>
void release(const SharedArray<T>& member, std::size_t /*count*/)
{
    std::free(member.storage);
    member.storage = nullptr;
}

template <class Record>
void release(const SharedList<Record>& member, std::size_t count)
{
    release_records(member.storage, count, member.free_members);
}

[[noreturn]] void throw_shared_length(const char* class_name, const char* field_name, const char* count_name,
                                      std::size_t count, const std::string& expected, std::size_t given);

// Field constructor: the number of elements of a non-leading counted array,
// exactly n or none.
template <class T>
std::size_t shared_array_size(const xt::pyarray<T>& argument, std::size_t n, const char* class_name,
                              const char* field_name, const char* count_name)
{
    const std::size_t size = argument.size();
    if (size != 0 && size != n) {
        throw_shared_length(class_name, field_name, count_name, n, std::to_string(n) + " elements", size);
    }
    return size;
}

// Field constructor: the number of elements taken from a non-leading counted
// array that takes a prefix: n when it holds at least n (its first n are
// stored, see copy_first_elements), none when it is empty or n is 0; a
// shorter one is refused.
template <class T>
std::size_t shared_array_prefix_size(const xt::pyarray<T>& argument, std::size_t n, const char* class_name,
                                     const char* field_name, const char* count_name)
{
    const std::size_t size = argument.size();
    if (size != 0 && size < n) {
        throw_shared_length(class_name, field_name, count_name, n, "at least " + std::to_string(n) + " elements",
                            size);
    }
    return size == 0 ? 0 : n;
}

// Field constructor: the number of elements of a non-leading square matrix,
// exactly n times n (whatever the argument's shape) or none.
template <class T>
std::size_t shared_matrix_size(const xt::pyarray<T>& argument, std::size_t n, const char* class_name,
                               const char* field_name, const char* count_name)
{
    const std::size_t size = argument.size();
    if (size != 0 && size != n * n) {
        throw_shared_length(class_name, field_name, count_name, n,
                            std::to_string(n) + " by " + std::to_string(n) + " elements", size);
    }
    return size;
}

// Field constructor: the records of a non-leading list, exactly n of them or
// none (n fits the count field, since the leader set it).
template <class Wrapper>
auto shared_list_records(const std::vector<Wrapper>& elements, std::size_t n, const char* class_name,
                         const char* field_name, const char* count_name)
{
    if (!elements.empty() && elements.size() != n) {
        throw_shared_length(class_name, field_name, count_name, n, std::to_string(n) + " entries",
                            elements.size());
    }
    return list_records<std::size_t>(elements, class_name, field_name);
}

// What the field constructor hands to `_new` for a list that shares its
// count: null for an absent list, so `_new` never reads n records from it.
template <class Record>
const Record* data_or_null(const std::vector<Record>& records)
{
    return records.empty() ? nullptr : records.data();
}

// Setter of a member that may change the count: gives `member` the storage
// made from `values` (the elements of an array, copied already by
// copy_elements, or the records of a list) and the count `new_count`; when
// the count changes, the other members are released. Nothing changes when
// storage cannot be made.
template <class Count, class Member, class Values, class... Others>
void replace_shared(Count& count, std::size_t new_count, const Member& member, Values&& values,
                    const Others&... others)
{
    auto* fresh = new_storage(member, std::forward<Values>(values));
    if (new_count != static_cast<std::size_t>(count)) {
        (release(others, count), ...);
    }
    release(member, count);
    member.storage = fresh;
    count = static_cast<Count>(new_count);
}

// Setter of a member that keeps the count: `new_count` must be the count (the
// member takes `values`) or 0 (the member is released); anything else is
// std::invalid_argument and changes nothing.
template <class Count, class Member, class Values>
void replace_keeping_count(const Count& count, std::size_t new_count, const Member& member, Values&& values,
                           const char* class_name, const char* field_name, const char* count_name,
                           const char* unit)
{
    if (new_count != 0 && new_count != static_cast<std::size_t>(count)) {
        throw_shared_length(class_name, field_name, count_name, count,
                            std::to_string(static_cast<std::size_t>(count)) + " " + unit, new_count);
    }
    auto* fresh = new_storage(member, std::forward<Values>(values));
    release(member, count);
    member.storage = fresh;
}

// Copies: the count the leading member's getter result gives.
template <class T>
std::size_t shared_count_of_array(const xt::pyarray<T>& array)
{
    return array.size();
}

template <class T>
std::size_t shared_count_of_matrix(const xt::pyarray<T>& matrix)
{
    return matrix.dimension() == 2 ? matrix.shape()[1] : 0;
}

template <class Wrapper>
std::size_t shared_count_of_list(const std::vector<Wrapper>& list)
{
    return list.size();
}

// Copies: a non-leading member's getter result when it agrees with the count
// n, else an empty one (the member is absent in the copy).
template <class T>
xt::pyarray<T> shared_array_or_empty(xt::pyarray<T> array, std::size_t n)
{
    if (array.size() != n) {
        return xt::pyarray<T>(std::vector<std::size_t>{0});
    }
    return array;
}

template <class T>
xt::pyarray<T> shared_matrix_or_empty(xt::pyarray<T> matrix, std::size_t n)
{
    if (matrix.size() != n * n) {
        return xt::pyarray<T>(std::vector<std::size_t>{0, 0});
    }
    return matrix;
}

template <class Wrapper>
std::vector<Wrapper> shared_list_or_empty(std::vector<Wrapper> list, std::size_t n)
{
    if (list.size() != n) {
        return {};
    }
    return list;
}

// ---- owned strings ---------------------------------------------------------

std::string string_value(const char* stored, const char* class_name, const char* field_name);

// Replaces an owned string by a copy of `value` up to its first NUL.
void replace_string(char*& stored, const std::string& value);

}  // namespace ulvo23_xtensor::detail

#endif  // ULVO23_XTENSOR_SUPPORT_HPP
