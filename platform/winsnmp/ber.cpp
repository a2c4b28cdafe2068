// BER codec of SNMPv1 and SNMPv2c messages.
//
// Decoding walks the fixed shape of a message (message, PDU, binding list, binding, value) with
// one cursor per constructed element, each bounded by its element's contents, so nothing is
// read past the end and nothing recurses. Any element whose length runs past its container is
// Truncated; a constructed element with bytes left after its last field is TrailingData.
//
// Leniencies, for agents that encode loosely: long-form lengths need not be minimal, INTEGERs
// need not be minimal (but at most 4 bytes), and an unsigned value whose top bit is set without
// the 0x00 pad is read as the unsigned number its bytes spell. The encoder always writes the
// minimal, padded form.
#include "platform/winsnmp/ber.h"
#include "platform/winsnmp/ber_elements.h"

#include <algorithm>
#include <array>
#include <span>

namespace kv::snmp {
namespace {

using ber::Bytes;
using ber::Cursor;
using ber::kSequence;

// Counted in sub-identifiers, not bytes. decodeOid and appendOid both apply it, so a name that can
// be read can also be written back.
constexpr std::size_t kMaxOidLength = 128;
constexpr std::uint64_t kMaxUnsigned32 = 0xFFFFFFFFu;

// ---------------------------------------------------------------------------------------------
// Decoding

DecodeError decodeInteger32(Bytes contents, std::int32_t &out) {
    // Empty contents have no sign byte to read. Anything over 4 bytes is refused by size alone,
    // even if the extra bytes only repeat the sign.
    if (contents.empty() || contents.size() > 4)
        return DecodeError::BadValue;
    // Seeding with ones extends the sign of short contents: a single 0x80 becomes 0xFFFFFF80, that
    // is -128. Four content bytes shift the seed out completely.
    std::uint32_t value = (contents[0] & 0x80) ? 0xFFFFFFFFu : 0u;
    for (std::uint8_t byte : contents)
        value = (value << 8) | byte;
    out = static_cast<std::int32_t>(value);
    return DecodeError::None;
}

// An unsigned number of `octets` bytes at most, plus one leading 0x00 pad.
DecodeError decodeUnsigned(Bytes contents, std::size_t octets, std::uint64_t &out) {
    // For 4 octets up to 5 bytes pass here, and the next check lets the fifth be only a pad: 00 FF
    // FF FF FF is 4294967295, while 01 00 00 00 00 is refused.
    if (contents.empty() || contents.size() > octets + 1)
        return DecodeError::BadValue;
    if (contents.size() == octets + 1 && contents[0] != 0)
        return DecodeError::BadValue;
    std::uint64_t value = 0;
    // With 8 octets and a pad, nine bytes go through a 64-bit value. The first is known to be zero
    // by now, so shifting it out loses nothing.
    for (std::uint8_t byte : contents)
        value = (value << 8) | byte;
    out = value;
    return DecodeError::None;
}

// Collects 7-bit groups until a byte with a clear top bit ends the number. The first number yields
// two entries and each later one yields one: 2B 06 01 reads as 43, 6, 1 and gives 1.3.6.1. On an
// error out may hold the entries read so far.
DecodeError decodeOid(Bytes contents, std::vector<std::uint32_t> &out) {
    if (contents.empty())
        return DecodeError::BadValue;
    out.clear();
    // Every sub-identifier takes at least one byte, and the first byte holds two of them.
    out.reserve(std::min(contents.size() + 1, kMaxOidLength));
    std::uint64_t accumulated = 0;
    bool inSubIdentifier = false;
    for (std::uint8_t byte : contents) {
        // A sub-identifier may not begin with an empty 7-bit group.
        if (!inSubIdentifier && byte == 0x80)
            return DecodeError::BadValue;
        // The bytes 82 37 give 2, then 2 * 128 + 55 = 311.
        accumulated = (accumulated << 7) | (byte & 0x7F);
        // The first encoded number holds 40 * x + y, with y up to 2^32-1 when x is 2.
        const std::uint64_t limit = out.empty() ? kMaxUnsigned32 + 80 : kMaxUnsigned32;
        // Tested after every byte, not just at the end of a number, so the value stays little
        // above 32 bits and the next shift by 7 cannot overflow 64 bits.
        if (accumulated > limit)
            return DecodeError::BadValue;
        inSubIdentifier = (byte & 0x80) != 0;
        if (inSubIdentifier)
            continue;
        // The first number counts as two entries. Checking before the push keeps out within
        // kMaxOidLength.
        if (out.size() + (out.empty() ? 2 : 1) > kMaxOidLength)
            return DecodeError::BadValue;
        if (out.empty()) {
            // 39 splits into 0.39, 43 into 1.3 and 120 into 2.40. Everything from 80 up belongs to
            // 2, because only there may the second entry exceed 39.
            const std::uint64_t first = accumulated < 40 ? 0 : accumulated < 80 ? 1 : 2;
            out.push_back(static_cast<std::uint32_t>(first));
            out.push_back(static_cast<std::uint32_t>(accumulated - 40 * first));
        } else {
            out.push_back(static_cast<std::uint32_t>(accumulated));
        }
        accumulated = 0;
    }
    // A set top bit on the last byte promises another group, so contents that end there hold an
    // unfinished number.
    return inSubIdentifier ? DecodeError::BadValue : DecodeError::None;
}

// Fills only the member of value that matches the tag. The syntax is stored before the contents
// are checked, so it is set even when an error is returned.
DecodeError decodeValue(std::uint8_t tag, Bytes contents, Version version, Value &value) {
    value.syntax = tag;
    switch (tag) {
    case syntax::Integer: {
        std::int32_t number = 0;
        DecodeError error = decodeInteger32(contents, number);
        value.integer = number;
        return error;
    }
    case syntax::IpAddress:
        if (contents.size() != 4)
            return DecodeError::BadValue;
        // The address differs from the other byte strings only in its fixed size of 4, checked
        // above. From here on all of them are copied alike.
        [[fallthrough]];
    case syntax::OctetString:
    case syntax::Opaque:
    case syntax::NsapAddress:
        value.bytes.assign(contents.begin(), contents.end());
        return DecodeError::None;
    case syntax::Null:
        return contents.empty() ? DecodeError::None : DecodeError::BadValue;
    case syntax::ObjectIdentifier:
        return decodeOid(contents, value.oid);
    case syntax::Counter32:
    case syntax::Gauge32:
    case syntax::TimeTicks:
    case syntax::UInteger32:
        return decodeUnsigned(contents, 4, value.unsignedValue);
    case syntax::Counter64:
        // Version 1 has no 64-bit counter, so there the tag itself is wrong, whatever its
        // contents. The exception values below are handled the same way.
        if (version == Version::V1)
            return DecodeError::BadTag;
        return decodeUnsigned(contents, 8, value.unsignedValue);
    case syntax::NoSuchObject:
    case syntax::NoSuchInstance:
    case syntax::EndOfMibView:
        if (version == Version::V1)
            return DecodeError::BadTag;
        // These values say all they have to say by their tag, so any content byte makes them
        // malformed.
        return contents.empty() ? DecodeError::None : DecodeError::BadValue;
    default:
        return DecodeError::BadTag;
    }
}

// Appends to bindings without clearing it, and an error leaves the entries read up to then, the
// last perhaps half filled. A list with no bindings is valid.
DecodeError decodeBindings(Cursor &pduCursor, Version version, std::vector<VarBind> &bindings) {
    Bytes listContents;
    if (DecodeError error = pduCursor.expect(kSequence, listContents); error != DecodeError::None)
        return error;
    Cursor list(listContents);
    while (!list.atEnd()) {
        Bytes bindingContents;
        if (DecodeError error = list.expect(kSequence, bindingContents); error != DecodeError::None)
            return error;
        Cursor binding(bindingContents);
        // The reference stays good for the whole pass, since nothing else is added to the vector
        // before the next binding starts.
        VarBind &varBind = bindings.emplace_back();
        Bytes name;
        if (DecodeError error = binding.expect(syntax::ObjectIdentifier, name);
            error != DecodeError::None)
            return error;
        if (DecodeError error = decodeOid(name, varBind.name); error != DecodeError::None)
            return error;
        std::uint8_t tag = 0;
        Bytes value;
        if (DecodeError error = binding.next(tag, value); error != DecodeError::None)
            return error;
        if (DecodeError error = decodeValue(tag, value, version, varBind.value);
            error != DecodeError::None)
            return error;
        // A binding is exactly a name and a value; a third element inside it is refused.
        if (!binding.atEnd())
            return DecodeError::TrailingData;
    }
    return DecodeError::None;
}

DecodeError expectInteger32(Cursor &cursor, std::int32_t &out) {
    Bytes contents;
    if (DecodeError error = cursor.expect(syntax::Integer, contents); error != DecodeError::None)
        return error;
    return decodeInteger32(contents, out);
}

DecodeError decodeRequestFields(Cursor &cursor, Pdu &pdu) {
    // The order of the pointers is the order of the fields in the PDU. GetBulk has its
    // non-repeaters and max-repetitions in the places of the last two, so they arrive in
    // errorStatus and errorIndex.
    for (std::int32_t *field : {&pdu.requestId, &pdu.errorStatus, &pdu.errorIndex})
        if (DecodeError error = expectInteger32(cursor, *field); error != DecodeError::None)
            return error;
    return DecodeError::None;
}

// The version 1 trap has its own fields in place of the three integers of the other PDUs, and no
// request id. The binding list that follows is left to the caller.
DecodeError decodeV1TrapFields(Cursor &cursor, Pdu &pdu) {
    Bytes contents;
    if (DecodeError error = cursor.expect(syntax::ObjectIdentifier, contents);
        error != DecodeError::None)
        return error;
    if (DecodeError error = decodeOid(contents, pdu.enterprise); error != DecodeError::None)
        return error;
    if (DecodeError error = cursor.expect(syntax::IpAddress, contents); error != DecodeError::None)
        return error;
    // The copy below takes its length from the contents, so the size must be settled before it.
    if (contents.size() != 4)
        return DecodeError::BadValue;
    std::copy(contents.begin(), contents.end(), pdu.agentAddress);
    if (DecodeError error = expectInteger32(cursor, pdu.genericTrap); error != DecodeError::None)
        return error;
    if (DecodeError error = expectInteger32(cursor, pdu.specificTrap); error != DecodeError::None)
        return error;
    if (DecodeError error = cursor.expect(syntax::TimeTicks, contents); error != DecodeError::None)
        return error;
    std::uint64_t timeStamp = 0;
    if (DecodeError error = decodeUnsigned(contents, 4, timeStamp); error != DecodeError::None)
        return error;
    // decodeUnsigned was limited to 4 octets, so the narrowing drops nothing.
    pdu.timeStamp = static_cast<std::uint32_t>(timeStamp);
    return DecodeError::None;
}

// True for the PDUs that start with request id, error status and error index and are allowed in
// the version. V1Trap gives false in every version, so callers that accept it must test for it
// separately.
bool isRequestShaped(std::uint8_t type, Version version) {
    switch (type) {
    case pdu_type::Get:
    case pdu_type::GetNext:
    case pdu_type::Response:
    case pdu_type::Set:
        return true;
    // The SNMPv2 PDUs, in every version after the first.
    case pdu_type::GetBulk:
    case pdu_type::Inform:
    case pdu_type::V2Trap:
        return version != Version::V1;
    // decode() and encode() admit only V1 and V2c, so a Report passes only through ber::readPdu
    // and ber::writePdu when they are called with V3.
    case pdu_type::Report:
        return version == Version::V3;
    default:
        return false;
    }
}

// What a PDU tag that the version cannot carry is refused as: an unknown PDU when it is a
// context-specific constructed tag (where PDUs live), else a wrong tag.
DecodeError refusePduTag(std::uint8_t tag) {
    // The mask keeps the class bits and the constructed bit. 0xAF gives 0xA0 and is an unknown
    // PDU; 0x30 gives 0x20 and is a wrong tag.
    return (tag & 0xE0) == 0xA0 ? DecodeError::UnknownPduType : DecodeError::BadTag;
}

// What comes before the PDU's fields, as views into the data.
struct Envelope {
    Version version = Version::V1;
    // This view and pduContents are valid only as long as the caller's data, so whatever must
    // outlive it has to be copied.
    Bytes community;
    std::uint8_t pduType = 0;
    Bytes pduContents;
};

// Reads the message envelope, version and community, and the PDU's tag and contents. Shared by
// decode() and peekRequestId().
DecodeError decodeEnvelope(Bytes data, Envelope &envelope) {
    Cursor outer(data);
    Bytes messageContents;
    if (DecodeError error = outer.expect(kSequence, messageContents); error != DecodeError::None)
        return error;
    // The data must be exactly one message; bytes behind it are an error and not the start of
    // another.
    if (!outer.atEnd())
        return DecodeError::TrailingData;
    Cursor cursor(messageContents);
    std::int32_t version = 0;
    if (DecodeError error = expectInteger32(cursor, version); error != DecodeError::None)
        return error;
    // Compared as a plain number before the cast, so that Envelope never holds a version that the
    // later checks do not expect.
    if (version != static_cast<std::int32_t>(Version::V1) &&
        version != static_cast<std::int32_t>(Version::V2c))
        return DecodeError::UnknownVersion;
    envelope.version = static_cast<Version>(version);
    if (DecodeError error = cursor.expect(syntax::OctetString, envelope.community);
        error != DecodeError::None)
        return error;
    if (DecodeError error = cursor.next(envelope.pduType, envelope.pduContents);
        error != DecodeError::None)
        return error;
    // The tag is judged here so that decode() and peekRequestId() refuse the same PDUs. The
    // version 1 trap is the one accepted type without the request fields.
    const bool known = isRequestShaped(envelope.pduType, envelope.version) ||
                       (envelope.pduType == pdu_type::V1Trap && envelope.version == Version::V1);
    if (!known)
        return refusePduTag(envelope.pduType);
    return cursor.atEnd() ? DecodeError::None : DecodeError::TrailingData;
}

DecodeError decodeMessage(Bytes data, Message &message) {
    Envelope envelope;
    if (DecodeError error = decodeEnvelope(data, envelope); error != DecodeError::None)
        return error;
    message.version = envelope.version;
    // Copied out of the view, so the message does not depend on the received bytes.
    message.community.assign(envelope.community.begin(), envelope.community.end());
    Pdu &pdu = message.pdu;
    pdu.type = envelope.pduType;
    Cursor cursor(envelope.pduContents);
    // Both readers leave the cursor at the binding list, which has the same form in either kind of
    // PDU.
    DecodeError error = pdu.type == pdu_type::V1Trap ? decodeV1TrapFields(cursor, pdu)
                                                     : decodeRequestFields(cursor, pdu);
    if (error != DecodeError::None)
        return error;
    if (error = decodeBindings(cursor, message.version, pdu.bindings); error != DecodeError::None)
        return error;
    // decodeEnvelope checked for bytes after the PDU; this checks for bytes inside it after the
    // binding list.
    return cursor.atEnd() ? DecodeError::None : DecodeError::TrailingData;
}

// ---------------------------------------------------------------------------------------------
// Encoding, into one buffer. A constructed element's contents are written first; its tag and
// length then go in front of them, once their size is known. A failure anywhere makes the whole
// encode fail.

using ber::Buffer;

// Room for a tag and the longest length form.
using Header = std::array<std::uint8_t, 2 + sizeof(std::size_t)>;

// Returns how many bytes of header are in use. Lengths up to 127 take one byte; longer ones take a
// count byte and then the length, high byte first: 300 is 0x012C and becomes 82 01 2C.
std::size_t writeHeader(Header &header, std::uint8_t tag, std::size_t length) {
    std::size_t size = 0;
    header[size++] = tag;
    if (length < 0x80) {
        header[size++] = static_cast<std::uint8_t>(length);
        return size;
    }
    std::uint8_t octets[sizeof(std::size_t)];
    std::size_t count = 0;
    // The bytes come out lowest first, and the loop below writes them in reverse. The length is at
    // least 0x80 here, so count is never 0.
    for (; length != 0; length >>= 8)
        octets[count++] = static_cast<std::uint8_t>(length & 0xFF);
    header[size++] = static_cast<std::uint8_t>(0x80 | count);
    while (count > 0)
        header[size++] = octets[--count];
    return size;
}

// contents must not point into out, because the first insert may move the buffer's storage.
void appendElement(Buffer &out, std::uint8_t tag, std::span<const std::uint8_t> contents) {
    Header header;
    const std::size_t size = writeHeader(header, tag, contents.size());
    out.insert(out.end(), header.begin(), header.begin() + size);
    out.insert(out.end(), contents.begin(), contents.end());
}

// Frames everything written since `start` as the contents of one element.
void closeElement(Buffer &out, std::size_t start, std::uint8_t tag) {
    Header header;
    const std::size_t size = writeHeader(header, tag, out.size() - start);
    // The insert shifts only what lies at or after start. Elements must therefore be closed from
    // the inside out: the start of an enclosing element is not higher, so it remains correct.
    // Positions are kept as offsets because the insert may reallocate.
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(start), header.begin(), header.begin() + size);
}

// Writes the fewest bytes that keep the sign: 127 is 7F, 128 needs 00 80, -128 is 80 and -129 is
// FF 7F.
void appendInteger(Buffer &out, std::uint8_t tag, std::int32_t value) {
    // Drop leading bytes that only repeat the sign of the byte after them.
    const auto bits = static_cast<std::uint32_t>(value);
    int count = 4;
    while (count > 1) {
        // These nine bits are the leading byte still kept and the top bit of the byte after it.
        // All zeros or all ones means that the leading byte adds nothing. For 128 at two bytes
        // they are 000000001, so the 00 stays.
        const std::uint32_t top9 = (bits >> (8 * (count - 1) - 1)) & 0x1FF;
        if (top9 != 0 && top9 != 0x1FF)
            break;
        --count;
    }
    out.push_back(tag);
    // At most 4, so the length always fits the one-byte form. The same holds in appendUnsigned,
    // with at most 9.
    out.push_back(static_cast<std::uint8_t>(count));
    for (int i = count - 1; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

void appendUnsigned(Buffer &out, std::uint8_t tag, std::uint64_t value) {
    // Eight bytes of value and one of padding.
    std::uint8_t octets[9];
    std::size_t count = 0;
    // The body runs once even for 0, which must still be written as one byte.
    do {
        octets[count++] = static_cast<std::uint8_t>(value & 0xFF);
        value >>= 8;
    } while (value != 0);
    // Without the pad the number would read as negative: 200 is C8 and goes out as 00 C8. The
    // bytes are stored lowest first, so the pad added last is written first.
    if (octets[count - 1] & 0x80)
        octets[count++] = 0x00;
    out.push_back(tag);
    out.push_back(static_cast<std::uint8_t>(count));
    while (count > 0)
        out.push_back(octets[--count]);
}

void appendBase128(Buffer &out, std::uint64_t value) {
    // 64 bits in groups of 7 need at most 10 groups.
    std::uint8_t groups[10];
    std::size_t count = 0;
    do {
        groups[count++] = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    // Every group but the last carries the top bit as a sign that more follow: 311 is written as
    // 82 37.
    while (count > 1)
        out.push_back(static_cast<std::uint8_t>(groups[--count] | 0x80));
    out.push_back(groups[0]);
}

// Returns false, with nothing written, for a name that has no encoding. The first two entries
// share one number, so both must be present, and under 0 or 1 the second must stay below 40 or
// decodeOid would split it differently.
bool appendOid(Buffer &out, const std::vector<std::uint32_t> &oid) {
    if (oid.size() < 2 || oid.size() > kMaxOidLength || oid[0] > 2 || (oid[0] < 2 && oid[1] >= 40))
        return false;
    const std::size_t start = out.size();
    // Computed in 64 bits, because 2 * 40 plus a large second entry exceeds 32 bits.
    appendBase128(out, std::uint64_t{oid[0]} * 40 + oid[1]);
    for (std::size_t i = 2; i < oid.size(); ++i)
        appendBase128(out, oid[i]);
    closeElement(out, start, syntax::ObjectIdentifier);
    return true;
}

// Takes 64 bits so that a value is tested before it is narrowed, not after.
bool fitsInteger32(std::int64_t value) {
    return value >= INT32_MIN && value <= INT32_MAX;
}

// Returns false when the value cannot be written in this version or does not fit its syntax,
// instead of cutting it to size.
bool appendValue(Buffer &out, const Value &value, Version version) {
    switch (value.syntax) {
    case syntax::Integer:
        if (!fitsInteger32(value.integer))
            return false;
        appendInteger(out, syntax::Integer, static_cast<std::int32_t>(value.integer));
        return true;
    case syntax::Bits:
        // BITS has no tag of its own on the wire. It travels as an octet string, and decodeValue
        // reads it back as OctetString.
        appendElement(out, syntax::OctetString, value.bytes);
        return true;
    case syntax::IpAddress:
        if (value.bytes.size() != 4)
            return false;
        [[fallthrough]];
    case syntax::OctetString:
    case syntax::Opaque:
    case syntax::NsapAddress:
        appendElement(out, static_cast<std::uint8_t>(value.syntax), value.bytes);
        return true;
    case syntax::Null:
        appendElement(out, syntax::Null, {});
        return true;
    case syntax::ObjectIdentifier:
        return appendOid(out, value.oid);
    case syntax::Counter32:
    case syntax::Gauge32:
    case syntax::TimeTicks:
    case syntax::UInteger32:
        // unsignedValue also serves Counter64, so it can hold more than the 32-bit types may
        // carry.
        if (value.unsignedValue > kMaxUnsigned32)
            return false;
        appendUnsigned(out, static_cast<std::uint8_t>(value.syntax), value.unsignedValue);
        return true;
    case syntax::Counter64:
        if (version == Version::V1)
            return false;
        appendUnsigned(out, syntax::Counter64, value.unsignedValue);
        return true;
    case syntax::NoSuchObject:
    case syntax::NoSuchInstance:
    case syntax::EndOfMibView:
        if (version == Version::V1)
            return false;
        appendElement(out, static_cast<std::uint8_t>(value.syntax), {});
        return true;
    default:
        return false;
    }
}

// On false, out keeps the bytes of the bindings begun so far, so the caller must discard it. An
// empty vector gives the empty list 30 00.
bool appendBindings(Buffer &out, const std::vector<VarBind> &bindings, Version version) {
    const std::size_t list = out.size();
    for (const VarBind &varBind : bindings) {
        const std::size_t binding = out.size();
        if (!appendOid(out, varBind.name) || !appendValue(out, varBind.value, version))
            return false;
        closeElement(out, binding, kSequence);
    }
    closeElement(out, list, kSequence);
    return true;
}

// Writes the fields in the order in which decodeRequestFields or decodeV1TrapFields reads them,
// then the bindings, and frames them all under the PDU's type. Like appendBindings, it leaves
// partial output behind on false.
bool appendPdu(Buffer &out, const Pdu &pdu, Version version) {
    const std::size_t start = out.size();
    if (isRequestShaped(pdu.type, version)) {
        appendInteger(out, syntax::Integer, pdu.requestId);
        appendInteger(out, syntax::Integer, pdu.errorStatus);
        appendInteger(out, syntax::Integer, pdu.errorIndex);
    } else if (pdu.type == pdu_type::V1Trap && version == Version::V1) {
        if (!appendOid(out, pdu.enterprise))
            return false;
        appendElement(out, syntax::IpAddress, pdu.agentAddress);
        appendInteger(out, syntax::Integer, pdu.genericTrap);
        appendInteger(out, syntax::Integer, pdu.specificTrap);
        appendUnsigned(out, syntax::TimeTicks, pdu.timeStamp);
    } else {
        return false;
    }
    if (!appendBindings(out, pdu.bindings, version))
        return false;
    closeElement(out, start, pdu.type);
    return true;
}

// Enough for a message's fixed parts and a few bindings, so that most encodes allocate once.
constexpr std::size_t kTypicalMessageSize = 256;

} // namespace

// An empty result means failure; a successful one has at least its header. Partial output from
// appendPdu stays in the local buffer and is dropped with it.
std::vector<std::uint8_t> encode(const Message &message) {
    if (message.version != Version::V1 && message.version != Version::V2c)
        return {};
    Buffer out;
    out.reserve(kTypicalMessageSize + message.community.size());
    appendInteger(out, syntax::Integer, static_cast<std::int32_t>(message.version));
    appendElement(out, syntax::OctetString, message.community);
    if (!appendPdu(out, message.pdu, message.version))
        return {};
    // The buffer started empty, so offset 0 takes in everything written as the contents of the
    // message.
    closeElement(out, 0, kSequence);
    return out;
}

DecodeResult decode(const std::uint8_t *data, std::size_t size) {
    Message message;
    const DecodeError error = decodeMessage(Bytes(data, size), message);
    // The partly filled message is dropped, so the caller gets either a whole message or an error.
    if (error != DecodeError::None)
        return {std::nullopt, error};
    return {std::move(message), DecodeError::None};
}

// Reads the envelope and the first field of the PDU only. An id can thus come from a message that
// decode() would refuse for its later fields or bindings. A version 1 trap has no request id and
// gives nothing.
std::optional<std::int32_t> peekRequestId(const std::uint8_t *data, std::size_t size) {
    Envelope envelope;
    if (decodeEnvelope(Bytes(data, size), envelope) != DecodeError::None ||
        envelope.pduType == pdu_type::V1Trap)
        return std::nullopt;
    Cursor cursor(envelope.pduContents);
    std::int32_t requestId = 0;
    if (expectInteger32(cursor, requestId) != DecodeError::None)
        return std::nullopt;
    return requestId;
}

// Reads the head of a Response whose end is missing. Only the message and the PDU, the two
// elements around the cut, are entered with enterCut; version, community and request id must pass
// the ordinary checks.
std::optional<ResponseHead> peekCutResponse(const std::uint8_t *data, std::size_t size) {
    Cursor outer(Bytes(data, size));
    Bytes message;
    if (outer.enterCut(kSequence, message) != DecodeError::None)
        return std::nullopt;
    Cursor cursor(message);
    std::int32_t version = 0;
    if (expectInteger32(cursor, version) != DecodeError::None ||
        (version != static_cast<std::int32_t>(Version::V1) && version != static_cast<std::int32_t>(Version::V2c)))
        return std::nullopt;
    Bytes community;
    Bytes pdu;
    if (cursor.expect(syntax::OctetString, community) != DecodeError::None ||
        cursor.enterCut(pdu_type::Response, pdu) != DecodeError::None)
        return std::nullopt;
    Cursor fields(pdu);
    std::int32_t requestId = 0;
    if (expectInteger32(fields, requestId) != DecodeError::None)
        return std::nullopt;
    // The community is copied, so the result remains usable after the data is gone.
    return ResponseHead{.version = static_cast<Version>(version),
                        .community = std::vector<std::uint8_t>(community.begin(), community.end()),
                        .requestId = requestId};
}

namespace ber {

DecodeError readInteger32(Cursor &cursor, std::int32_t &out) { return expectInteger32(cursor, out); }

// Reads one PDU at the cursor and leaves what follows it to the caller. Bindings are appended, so
// pdu should come in fresh; after an error it may be partly filled, with its type already set. A
// version 1 trap is refused, as its fields have another shape.
DecodeError readPdu(Cursor &cursor, Version version, Pdu &pdu)
{
    Bytes contents;
    if (DecodeError error = cursor.next(pdu.type, contents); error != DecodeError::None)
        return error;
    if (!isRequestShaped(pdu.type, version))
        return refusePduTag(pdu.type);
    Cursor fields(contents);
    if (DecodeError error = decodeRequestFields(fields, pdu); error != DecodeError::None)
        return error;
    if (DecodeError error = decodeBindings(fields, version, pdu.bindings); error != DecodeError::None)
        return error;
    return fields.atEnd() ? DecodeError::None : DecodeError::TrailingData;
}

void writeInteger(Buffer &out, std::int32_t value) { appendInteger(out, syntax::Integer, value); }

void writeOctets(Buffer &out, Bytes contents) { appendElement(out, syntax::OctetString, contents); }

// start is the size of out noted before the contents were written. Nested elements are framed
// innermost first.
void frame(Buffer &out, std::size_t start, std::uint8_t tag) { closeElement(out, start, tag); }

bool writePdu(Buffer &out, const Pdu &pdu, Version version)
{
    // The trap is ruled out first because appendPdu would write it for V1, while readPdu would not
    // take it back. On false, out may hold part of a PDU.
    return pdu.type != pdu_type::V1Trap && appendPdu(out, pdu, version);
}

} // namespace ber

const char *decodeErrorName(DecodeError error) {
    // There is no default case, so a compiler can warn when a new error has no name here. The
    // return below the switch serves values outside the enumeration.
    switch (error) {
    case DecodeError::None: return "None";
    case DecodeError::Truncated: return "Truncated";
    case DecodeError::BadTag: return "BadTag";
    case DecodeError::BadLength: return "BadLength";
    case DecodeError::BadValue: return "BadValue";
    case DecodeError::UnknownVersion: return "UnknownVersion";
    case DecodeError::UnknownPduType: return "UnknownPduType";
    case DecodeError::TrailingData: return "TrailingData";
    }
    return "Unknown";
}

} // namespace kv::snmp
