// The C layout of a record, computed from its field order: offsets of members
// placed one after the other by the platform's C rules (each at the next
// multiple of its alignment), and the record's size last. Tests list a
// record's members in their documented order and compare, so the checks hold
// on any target (x86_64, 32-bit ARM) and fail when a field moves or changes type.
#ifndef ULVO23_TESTS_C_LAYOUT_HPP
#define ULVO23_TESTS_C_LAYOUT_HPP

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace ulvo23_tests {

struct Slot {
    std::size_t size;
    std::size_t align;
};

template <class T, std::size_t N = 1>
constexpr Slot slot()
{
    return {sizeof(T) * N, alignof(T)};
}

constexpr std::size_t round_up(std::size_t value, std::size_t align)
{
    return (value + align - 1) / align * align;
}

template <std::size_t N>
constexpr std::array<std::size_t, N + 1> c_layout(const std::array<Slot, N>& slots)
{
    std::array<std::size_t, N + 1> layout{};
    std::size_t offset = 0;
    std::size_t align = 1;
    for (std::size_t i = 0; i < N; ++i) {
        offset = round_up(offset, slots[i].align);
        layout[i] = offset;
        offset += slots[i].size;
        align = std::max(align, slots[i].align);
    }
    layout[N] = round_up(offset, align);
    return layout;
}

using Enum32 = std::int32_t;  // every enumeration is 32 bits wide

}  // namespace ulvo23_tests

#define LAYOUT_AT(layout, Record, member, index) \
    static_assert(offsetof(Record, member) == (layout)[index], #Record "." #member)

#endif  // ULVO23_TESTS_C_LAYOUT_HPP
