/*
 * Implements the standalone header wrapper: a pointer to a Ulvo23TypeHeader record plus an owner
 * flag that decides whether the destructor or reset_ulvo_c releases it with
 * ulvo23_type_header_free. The building constructor creates and owns a record, while the pointer
 * constructor adopts one as owned or borrowed. Copies build a fresh owned record from the source's
 * getters; moves transfer the pointer and flag and leave the source holding null. Every field
 * accessor first calls nullptr_check, so an emptied or moved-from object throws instead of
 * dereferencing null.
 */
#include "ulvo23_xtensor/TypeHeader.hpp"

#include <new>
#include <utility>

#include "ulvo23_xtensor/support.hpp"

namespace ulvo23_xtensor {

TypeHeader::TypeHeader(Ulvo23MessageType message_type, unsigned int vendor_id, unsigned long long device_id,
                       unsigned int context_id, unsigned short sequence_id)
    : ulvo_c_(ulvo23_type_header_new(message_type, vendor_id, device_id, context_id, sequence_id)), owner_(true)
{
    // A failed allocation surfaces as std::bad_alloc, so this constructor never yields an object
    // without a record.
    if (ulvo_c_ == nullptr) {
        throw std::bad_alloc();
    }
}

TypeHeader::TypeHeader(Ulvo23TypeHeader* ulvo_c, bool owner) : ulvo_c_(ulvo_c), owner_(owner) {}

TypeHeader::TypeHeader(const TypeHeader& other)
    : TypeHeader(other.get_message_type(), other.get_vendor_id(), other.get_device_id(), other.get_context_id(),
                 other.get_sequence_id())
{
}

// The source keeps its owner_ flag but holds null, so its destructor releases nothing.
TypeHeader::TypeHeader(TypeHeader&& other) noexcept
    : ulvo_c_(std::exchange(other.ulvo_c_, nullptr)), owner_(other.owner_)
{
}

TypeHeader& TypeHeader::operator=(const TypeHeader& other)
{
    // The temporary is move-assigned in, so if building the copy throws, this object is left
    // unchanged.
    if (this != &other) {
        *this = TypeHeader(other);
    }
    return *this;
}

TypeHeader& TypeHeader::operator=(TypeHeader&& other) noexcept
{
    if (this != &other) {
        reset_ulvo_c(other.ulvo_c_, other.owner_);
        other.ulvo_c_ = nullptr;
    }
    return *this;
}

TypeHeader::~TypeHeader()
{
    // A borrowed record is left to whoever owns it.
    if (ulvo_c_ != nullptr && owner_) {
        ulvo23_type_header_free(ulvo_c_);
    }
}

Ulvo23MessageType TypeHeader::get_message_type() const
{
    nullptr_check();
    return ulvo_c_->message_type;
}

void TypeHeader::set_message_type(Ulvo23MessageType message_type)
{
    nullptr_check();
    ulvo_c_->message_type = message_type;
}

unsigned int TypeHeader::get_vendor_id() const
{
    nullptr_check();
    return ulvo_c_->vendor_id;
}

void TypeHeader::set_vendor_id(unsigned int vendor_id)
{
    nullptr_check();
    ulvo_c_->vendor_id = vendor_id;
}

unsigned long long TypeHeader::get_device_id() const
{
    nullptr_check();
    return ulvo_c_->device_id;
}

void TypeHeader::set_device_id(unsigned long long device_id)
{
    nullptr_check();
    ulvo_c_->device_id = device_id;
}

unsigned int TypeHeader::get_context_id() const
{
    nullptr_check();
    return ulvo_c_->context_id;
}

void TypeHeader::set_context_id(unsigned int context_id)
{
    nullptr_check();
    ulvo_c_->context_id = context_id;
}

unsigned short TypeHeader::get_sequence_id() const
{
    nullptr_check();
    return ulvo_c_->sequence_id;
}

void TypeHeader::set_sequence_id(unsigned short sequence_id)
{
    nullptr_check();
    ulvo_c_->sequence_id = sequence_id;
}

Ulvo23TypeHeader* TypeHeader::get_ulvo_c() const
{
    return ulvo_c_;
}

void TypeHeader::reset_ulvo_c(Ulvo23TypeHeader* ulvo_c, bool owner)
{
    // Re-adopting the record already held must not release it first.
    if (ulvo_c_ != nullptr && owner_ && ulvo_c_ != ulvo_c) {
        ulvo23_type_header_free(ulvo_c_);
    }
    ulvo_c_ = ulvo_c;
    owner_ = owner;
}

void TypeHeader::nullptr_check() const
{
    if (ulvo_c_ == nullptr) {
        detail::throw_null_record("TypeHeader");
    }
}

}  // namespace ulvo23_xtensor
