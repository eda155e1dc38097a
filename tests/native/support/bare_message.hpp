// A bare record of any message, for the tests that go through every message
// type (the entries of the generated message_classes.hpp).
#ifndef ULVO23_TESTS_BARE_MESSAGE_HPP
#define ULVO23_TESTS_BARE_MESSAGE_HPP

#include <cstdint>
#include <cstdlib>

#include "ulvo23/ulvo23.h"

namespace ulvo23_tests {

// A record of message M holding nothing but its type, vendor id 7, the time of
// validity elapsed_nsec and, for a metadata message, its sensor description
// "sensor"; released with the record's _free.
template <class M>
typename M::record_type* bare_message(std::int64_t elapsed_nsec = 0)
{
    auto* record = static_cast<typename M::record_type*>(std::calloc(1, sizeof(typename M::record_type)));
    if constexpr (M::is_metadata) {
        record->info.header.message_type = M::message_type;
        record->info.header.vendor_id = 7;
        record->info.sensor_description = ulvo23_duplicate_string("sensor");
    } else {
        record->header.message_type = M::message_type;
        record->header.vendor_id = 7;
    }
    record->time_of_validity.elapsed_nsec = elapsed_nsec;
    return record;
}

// The header that begins a message record: the message as the message-level
// functions and convert_message take it.
template <class Record>
Ulvo23TypeHeader* header_of(Record* record)
{
    return reinterpret_cast<Ulvo23TypeHeader*>(record);
}

}  // namespace ulvo23_tests

#endif  // ULVO23_TESTS_BARE_MESSAGE_HPP
