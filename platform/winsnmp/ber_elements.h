// The BER elements that the SNMPv3 codec builds on: a cursor over consecutive elements, the
// integer, octet-string and PDU readers and writers of the SNMPv1/SNMPv2c codec, and framing.
#pragma once

#include "platform/winsnmp/ber.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace kv::snmp::ber {

using Bytes = std::span<const std::uint8_t>;
using Buffer = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kSequence = 0x30;

// Reads consecutive elements from one stretch of bytes.
class Cursor {
public:
    explicit Cursor(Bytes data) : data_(data) {}

    bool atEnd() const { return position_ == data_.size(); }

    // Reads the next element's tag and length and hands back its contents.
    DecodeError next(std::uint8_t &tag, Bytes &contents) {
        if (position_ >= data_.size())
            return DecodeError::Truncated;
        tag = data_[position_++];
        std::size_t length = 0;
        if (DecodeError error = readLength(length); error != DecodeError::None)
            return error;
        if (length > data_.size() - position_)
            return DecodeError::Truncated;
        contents = data_.subspan(position_, length);
        position_ += length;
        return DecodeError::None;
    }

    // Reads the next element, which must carry the given tag.
    DecodeError expect(std::uint8_t wantedTag, Bytes &contents) {
        if (position_ < data_.size() && data_[position_] != wantedTag)
            return DecodeError::BadTag;
        std::uint8_t tag = 0;
        return next(tag, contents);
    }

    // Reads the next element's tag, which must be the given one, and its length, and hands
    // back as much of its contents as the data holds: the start of a message cut short.
    DecodeError enterCut(std::uint8_t wantedTag, Bytes &contents) {
        if (position_ >= data_.size())
            return DecodeError::Truncated;
        if (data_[position_] != wantedTag)
            return DecodeError::BadTag;
        ++position_;
        std::size_t length = 0;
        if (DecodeError error = readLength(length); error != DecodeError::None)
            return error;
        contents = data_.subspan(position_, std::min(length, data_.size() - position_));
        position_ += contents.size();
        return DecodeError::None;
    }

private:
    DecodeError readLength(std::size_t &length) {
        if (position_ >= data_.size())
            return DecodeError::Truncated;
        const std::uint8_t first = data_[position_++];
        if (first < 0x80) {
            length = first;
            return DecodeError::None;
        }
        // 0x80 is the indefinite form, which SNMP does not use; more than four length octets
        // cannot describe anything a datagram holds.
        const std::size_t octets = first & 0x7F;
        if (octets == 0 || octets > 4)
            return DecodeError::BadLength;
        if (octets > data_.size() - position_)
            return DecodeError::Truncated;
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < octets; ++i)
            value = (value << 8) | data_[position_++];
        length = static_cast<std::size_t>(value);
        return DecodeError::None;
    }

    Bytes data_;
    std::size_t position_ = 0;
};

DecodeError readInteger32(Cursor &cursor, std::int32_t &out);
// Reads a PDU of any type but the SNMPv1 trap that the version carries.
DecodeError readPdu(Cursor &cursor, Version version, Pdu &pdu);

void writeInteger(Buffer &out, std::int32_t value);
void writeOctets(Buffer &out, Bytes contents);
// Frames everything written since start as the contents of one element with the tag.
void frame(Buffer &out, std::size_t start, std::uint8_t tag);
// False when the PDU cannot be encoded in the version (as encode() refuses it).
bool writePdu(Buffer &out, const Pdu &pdu, Version version);

} // namespace kv::snmp::ber
