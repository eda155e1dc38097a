// TypeHeader: the message header, and the polymorphic base of every message
// class.
//
// A standalone TypeHeader wraps a header record of its own (owned or
// borrowed). Inside a message object the TypeHeader part never owns anything:
// it refers to the header at the start of the record the message object holds
// (to nothing when it holds none), and every message class overrides the ten
// header operations to act on that header after its own null-pointer check.
#ifndef ULVO23_XTENSOR_TYPEHEADER_HPP
#define ULVO23_XTENSOR_TYPEHEADER_HPP

#include "ulvo23/TypeHeader.h"

namespace ulvo23_xtensor {

class TypeHeader {
public:
    TypeHeader(Ulvo23MessageType message_type, unsigned int vendor_id, unsigned long long device_id,
               unsigned int context_id, unsigned short sequence_id);
    TypeHeader(Ulvo23TypeHeader* ulvo_c, bool owner);
    // A standalone copy of the source's five header values, read through its
    // (virtual) getters: copying a message object copies its header.
    TypeHeader(const TypeHeader& other);
    TypeHeader(TypeHeader&& other) noexcept;
    TypeHeader& operator=(const TypeHeader& other);
    TypeHeader& operator=(TypeHeader&& other) noexcept;
    virtual ~TypeHeader();

    virtual Ulvo23MessageType get_message_type() const;
    virtual void set_message_type(Ulvo23MessageType message_type);
    virtual unsigned int get_vendor_id() const;
    virtual void set_vendor_id(unsigned int vendor_id);
    virtual unsigned long long get_device_id() const;
    virtual void set_device_id(unsigned long long device_id);
    virtual unsigned int get_context_id() const;
    virtual void set_context_id(unsigned int context_id);
    virtual unsigned short get_sequence_id() const;
    virtual void set_sequence_id(unsigned short sequence_id);

    Ulvo23TypeHeader* get_ulvo_c() const;
    void reset_ulvo_c(Ulvo23TypeHeader* ulvo_c, bool owner);
    void nullptr_check() const;

private:
    Ulvo23TypeHeader* ulvo_c_ = nullptr;
    bool owner_ = false;
};

}  // namespace ulvo23_xtensor

#endif  // ULVO23_XTENSOR_TYPEHEADER_HPP
