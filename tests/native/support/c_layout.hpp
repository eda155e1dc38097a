// The C layout of a record, checked against its documented field list. Each
// member, in the order listed, must have exactly the listed type and sit at the
// first offset its alignment allows after the member before; the record must
// end with nothing after its last member but its own padding. That is the
// layout a C compiler gives the field order on any target (x86_64, 32-bit ARM),
// so the check fails when a field moves, goes missing, or changes type or
// signedness. A record's check is one row:
//
//     RECORD_LAYOUT(Ulvo23TypeSatnavClock, LAYOUT_FIELD(t_oc, double), LAYOUT_FIELD(af_0, double), ...);
//
// On failure the compiler shows the index of the first member out of place
// (the number of members listed when only the record's size or alignment is off).
#ifndef ULVO23_TESTS_C_LAYOUT_HPP
#define ULVO23_TESTS_C_LAYOUT_HPP

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace ulvo23_tests {

// One listed member as the record has it.
struct LaidOutMember {
    std::size_t offset;  // where the record has the member
    std::size_t size;    // the listed type's size and alignment
    std::size_t align;
    bool type_matches;  // the member has the listed type
};

inline constexpr std::size_t laid_out_as_listed = static_cast<std::size_t>(-1);

constexpr std::size_t round_up(std::size_t value, std::size_t align)
{
    return (value + align - 1) / align * align;
}

// The index of the first member that is not of its listed type or not where
// the C rules place it after the one before; the number of members when the
// record's size or alignment is not what they add up to; laid_out_as_listed
// when the record is laid out as listed.
template <class Record, std::size_t N>
constexpr std::size_t first_out_of_place(const LaidOutMember (&members)[N])
{
    static_assert(std::is_standard_layout_v<Record>, "a C record has standard layout");
    std::size_t end = 0;
    std::size_t align = 1;
    for (std::size_t i = 0; i < N; ++i) {
        if (!members[i].type_matches || members[i].offset != round_up(end, members[i].align)) {
            return i;
        }
        end = members[i].offset + members[i].size;
        align = members[i].align > align ? members[i].align : align;
    }
    return sizeof(Record) == round_up(end, align) && alignof(Record) == align ? laid_out_as_listed : N;
}

// Every enumeration is 32 bits wide.
template <class Member>
inline constexpr bool is_enum32 = std::is_enum_v<Member> && sizeof(Member) == 4 && alignof(Member) == 4;

}  // namespace ulvo23_tests

// A member of the listed type T (a fixed array as T[n] or T[n][n]).
#define LAYOUT_FIELD(member, T)                                                      \
    ::ulvo23_tests::LaidOutMember                                                    \
    {                                                                                \
        offsetof(LaidOutRecord, member), sizeof(T), alignof(T),                      \
            std::is_same_v<decltype(LaidOutRecord::member), T>                       \
    }

// A member of one of the record's enumerations.
#define LAYOUT_ENUM(member)                                                          \
    ::ulvo23_tests::LaidOutMember                                                    \
    {                                                                                \
        offsetof(LaidOutRecord, member), 4, 4,                                       \
            ::ulvo23_tests::is_enum32<decltype(LaidOutRecord::member)>               \
    }

// The record's members, every one of them, in their documented order.
#define RECORD_LAYOUT(Record, ...)                                                   \
    static_assert(                                                                   \
        [] {                                                                         \
            using LaidOutRecord = Record;                                            \
            const ::ulvo23_tests::LaidOutMember members[] = {__VA_ARGS__};           \
            return ::ulvo23_tests::first_out_of_place<LaidOutRecord>(members);       \
        }() == ::ulvo23_tests::laid_out_as_listed,                                   \
        #Record " is not laid out as listed")

// Blocks that many records share.
#define LAYOUT_MESSAGE_HEAD                                                          \
    LAYOUT_FIELD(header, Ulvo23TypeHeader), LAYOUT_FIELD(time_of_validity, Ulvo23TypeTimestamp)
#define LAYOUT_METADATA_HEAD                                                         \
    LAYOUT_FIELD(info, Ulvo23TypeMetadataheader), LAYOUT_FIELD(time_of_validity, Ulvo23TypeTimestamp)
#define LAYOUT_ERROR_MODEL                                                           \
    LAYOUT_ENUM(error_model), LAYOUT_FIELD(num_error_model_params, std::uint16_t),   \
        LAYOUT_FIELD(error_model_params, double*)
#define LAYOUT_INTEGRITY                                                             \
    LAYOUT_FIELD(num_integrity, std::uint8_t), LAYOUT_FIELD(integrity, Ulvo23TypeIntegrity*)

#endif  // ULVO23_TESTS_C_LAYOUT_HPP
