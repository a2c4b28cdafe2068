// SNMPv3 codec, on the elements of the SNMPv1/SNMPv2c codec: the same cursor bounds every read
// by its element, and a PDU inside a scoped PDU is read and written as SNMPv2c's are (with the
// Report PDU besides).
#include "platform/winsnmp/v3_message.h"

#include "platform/winsnmp/ber_elements.h"

namespace kv::snmp::v3 {

namespace {

using ber::Buffer;
using ber::Bytes;
using ber::Cursor;
using ber::kSequence;

// The version field holds 3 for SNMPv3, where SNMPv1 sends 0 and SNMPv2c sends 1.
constexpr std::int32_t kVersion3 = 3;

// The contents are a view into the bytes the cursor walks, not a copy. readSecurity relies on this
// to turn a pointer back into an offset, so the message buffer must outlive the view.
DecodeError readOctets(Cursor &cursor, Bytes &contents) { return cursor.expect(syntax::OctetString, contents); }

// Copies the contents out, so the result may outlive the message buffer. Without a maxSize the
// only bound is the enclosing element.
DecodeError readOctets(Cursor &cursor, Octets &out, std::size_t maxSize = SIZE_MAX)
{
    Bytes contents;
    if (DecodeError error = readOctets(cursor, contents); error != DecodeError::None)
        return error;
    // The limit itself is allowed: with kMaxEngineId, 32 bytes pass and 33 give BadValue. The
    // check comes before the copy, so an oversized string leaves out unchanged.
    if (contents.size() > maxSize)
        return DecodeError::BadValue;
    out.assign(contents.begin(), contents.end());
    return DecodeError::None;
}

// For the fields whose range is 0 to 2147483647. On BadValue the negative number is already in
// out, so callers must go by the returned error.
DecodeError readNonNegative(Cursor &cursor, std::int32_t &out)
{
    if (DecodeError error = ber::readInteger32(cursor, out); error != DecodeError::None)
        return error;
    return out < 0 ? DecodeError::BadValue : DecodeError::None;
}

// Fills scoped field by field, so after an error it may hold the engine ID or context name of a
// refused PDU. The fields are read through a cursor over the SEQUENCE's contents, which keeps a
// wrong inner length from reaching past the SEQUENCE.
DecodeError readScopedPdu(Cursor &cursor, ScopedPdu &scoped)
{
    Bytes contents;
    if (DecodeError error = cursor.expect(kSequence, contents); error != DecodeError::None)
        return error;
    Cursor fields(contents);
    if (DecodeError error = readOctets(fields, scoped.contextEngineId, kMaxEngineId); error != DecodeError::None)
        return error;
    if (DecodeError error = readOctets(fields, scoped.contextName); error != DecodeError::None)
        return error;
    if (DecodeError error = ber::readPdu(fields, Version::V3, scoped.pdu); error != DecodeError::None)
        return error;
    // Only the inside of the SEQUENCE must be used up here. What follows the SEQUENCE is left to
    // the callers, because decrypted text may carry padding there and a clear message may not.
    return fields.atEnd() ? DecodeError::None : DecodeError::TrailingData;
}

// The header data: msgID, msgMaxSize, msgFlags, msgSecurityModel.
DecodeError readHeader(Cursor &cursor, Message &message)
{
    Bytes contents;
    if (DecodeError error = cursor.expect(kSequence, contents); error != DecodeError::None)
        return error;
    Cursor fields(contents);
    if (DecodeError error = readNonNegative(fields, message.msgId); error != DecodeError::None)
        return error;
    if (DecodeError error = readNonNegative(fields, message.maxSize); error != DecodeError::None)
        return error;
    if (message.maxSize < kMinMessageSize)
        return DecodeError::BadValue;
    Bytes flags;
    if (DecodeError error = readOctets(fields, flags); error != DecodeError::None)
        return error;
    // The flags are an OCTET STRING of exactly one byte; this check also makes flags[0] valid to
    // read when the string came empty.
    if (flags.size() != 1)
        return DecodeError::BadValue;
    message.flags = flags[0];
    // Privacy needs authentication: 0x03 passes and 0x02 is refused. The reportable bit plays no
    // part, so 0x07 passes and 0x06 does not.
    if ((message.flags & kFlagPriv) && !(message.flags & kFlagAuth))
        return DecodeError::BadValue;
    std::int32_t model = 0;
    if (DecodeError error = ber::readInteger32(fields, model); error != DecodeError::None)
        return error;
    if (model != kUserSecurityModel)
        return DecodeError::BadValue;
    return fields.atEnd() ? DecodeError::None : DecodeError::TrailingData;
}

// The security parameters: an OCTET STRING holding their SEQUENCE.
DecodeError readSecurity(Cursor &cursor, SecurityParameters &security, const std::uint8_t *messageStart,
                         std::size_t &authOffset)
{
    // Two layers are opened in turn: the OCTET STRING, then the SEQUENCE that must fill it
    // completely. messageStart must be the start of the same buffer the cursor reads, or
    // authOffset is meaningless.
    Bytes wrapped;
    if (DecodeError error = readOctets(cursor, wrapped); error != DecodeError::None)
        return error;
    Cursor outer(wrapped);
    Bytes contents;
    if (DecodeError error = outer.expect(kSequence, contents); error != DecodeError::None)
        return error;
    if (!outer.atEnd())
        return DecodeError::TrailingData;
    Cursor fields(contents);
    if (DecodeError error = readOctets(fields, security.engineId, kMaxEngineId); error != DecodeError::None)
        return error;
    if (DecodeError error = readNonNegative(fields, security.boots); error != DecodeError::None)
        return error;
    if (DecodeError error = readNonNegative(fields, security.time); error != DecodeError::None)
        return error;
    if (DecodeError error = readOctets(fields, security.userName, kMaxUserName); error != DecodeError::None)
        return error;
    Bytes auth;
    if (DecodeError error = readOctets(fields, auth); error != DecodeError::None)
        return error;
    security.authParameters.assign(auth.begin(), auth.end());
    // Both pointers lie in the message buffer, so their difference is the position of the digest's
    // first content byte, past its tag and length. The copy in authParameters could not give this.
    authOffset = static_cast<std::size_t>(auth.data() - messageStart);
    if (DecodeError error = readOctets(fields, security.privParameters); error != DecodeError::None)
        return error;
    return fields.atEnd() ? DecodeError::None : DecodeError::TrailingData;
}

// The message's outer SEQUENCE and version 3; the cursor stands on the header data after it.
DecodeError openMessage(Bytes data, Cursor &fields)
{
    Cursor outer(data);
    Bytes contents;
    if (DecodeError error = outer.expect(kSequence, contents); error != DecodeError::None)
        return error;
    // The outer SEQUENCE must span the whole datagram; a single byte after it is refused.
    if (!outer.atEnd())
        return DecodeError::TrailingData;
    // The caller's cursor is pointed at the contents within data, so it stays usable after the
    // local outer cursor is gone.
    fields = Cursor(contents);
    std::int32_t version = 0;
    if (DecodeError error = ber::readInteger32(fields, version); error != DecodeError::None)
        return error;
    return version == kVersion3 ? DecodeError::None : DecodeError::UnknownVersion;
}

// On failure out may already hold part of the scoped PDU, so callers must discard the whole
// buffer.
bool writeScopedPdu(Buffer &out, const ScopedPdu &scoped)
{
    if (scoped.contextEngineId.size() > kMaxEngineId)
        return false;
    const std::size_t start = out.size();
    ber::writeOctets(out, scoped.contextEngineId);
    ber::writeOctets(out, scoped.contextName);
    if (!ber::writePdu(out, scoped.pdu, Version::V3))
        return false;
    // The fields are written first and wrapped afterwards, when their total length is known. The
    // frame covers everything from start to the end of the buffer.
    ber::frame(out, start, kSequence);
    return true;
}

} // namespace

// An empty result can only mean failure, since an encoded scoped PDU has at least its SEQUENCE
// header.
Octets encodeScopedPdu(const ScopedPdu &scoped)
{
    Buffer out;
    if (!writeScopedPdu(out, scoped))
        return {};
    return out;
}

DecodeError decodeScopedPdu(const std::uint8_t *data, std::size_t size, bool allowPadding, ScopedPdu &scoped)
{
    Cursor cursor(Bytes(data, size));
    if (DecodeError error = readScopedPdu(cursor, scoped); error != DecodeError::None)
        return error;
    // For example, a 45-byte scoped PDU padded to 48 bytes for an 8-byte block cipher leaves 3
    // bytes here, accepted only with allowPadding. Their values are not looked at.
    return cursor.atEnd() || allowPadding ? DecodeError::None : DecodeError::TrailingData;
}

// Writes the parts in wire order into one buffer, framing each group once its contents are
// complete and the whole message last. To sign, a caller passes authParameters as zeros of the
// digest's length, then writes the digest over them at authOffset; the length must not change, as
// the headers already count it.
Octets encode(const Message &message, std::size_t *authOffset)
{
    const SecurityParameters &security = message.security;
    if (security.engineId.size() > kMaxEngineId || security.userName.size() > kMaxUserName ||
        ((message.flags & kFlagPriv) && !(message.flags & kFlagAuth)) || message.msgId < 0 ||
        message.maxSize < kMinMessageSize)
        return {};
    Buffer out;
    out.reserve(256);
    ber::writeInteger(out, kVersion3);

    const std::size_t header = out.size();
    ber::writeInteger(out, message.msgId);
    ber::writeInteger(out, message.maxSize);
    const std::uint8_t flags[1] = {message.flags};
    ber::writeOctets(out, flags);
    ber::writeInteger(out, kUserSecurityModel);
    ber::frame(out, header, kSequence);

    const std::size_t parameters = out.size();
    ber::writeOctets(out, security.engineId);
    ber::writeInteger(out, security.boots);
    ber::writeInteger(out, security.time);
    ber::writeOctets(out, security.userName);
    ber::writeOctets(out, security.authParameters);
    // Framing only puts headers before, so what follows the authentication parameters is what
    // is written after them.
    const std::size_t afterAuth = out.size();
    ber::writeOctets(out, security.privParameters);
    // Counting starts after the digest's contents, so this is the size of the encoded privacy
    // parameters, header included.
    std::size_t following = out.size() - afterAuth;
    // Both frames start at the same place: the SEQUENCE goes round the fields, then the OCTET
    // STRING round that SEQUENCE. The order matters, as readSecurity unwraps them from the outside
    // in.
    ber::frame(out, parameters, kSequence);
    ber::frame(out, parameters, syntax::OctetString);

    const std::size_t scopedStart = out.size();
    // The flag alone picks the form: with kFlagPriv a scoped PDU that is also present is ignored,
    // and without it the encrypted bytes are.
    if (message.flags & kFlagPriv) {
        if (message.encrypted.empty())
            return {};
        ber::writeOctets(out, message.encrypted);
    } else if (!message.scoped || !writeScopedPdu(out, *message.scoped)) {
        return {};
    }
    following += out.size() - scopedStart;
    ber::frame(out, 0, kSequence);
    // Counted back from the end, because each frame moved the start. With 120 bytes in all, 50 of
    // them after a 12-byte digest, the offset is 120 - 50 - 12 = 58.
    if (authOffset)
        *authOffset = out.size() - following - security.authParameters.size();
    return out;
}

// Works on a local message and hands it over only after the last check, so a failed result never
// carries a half-read one. authOffset may be set even on failure and counts only when message is
// present.
Decoded decode(const std::uint8_t *data, std::size_t size)
{
    Decoded result;
    Message message;
    Cursor fields(Bytes{});
    auto fail = [&result](DecodeError error) {
        result.error = error;
        return result;
    };
    if (DecodeError error = openMessage(Bytes(data, size), fields); error != DecodeError::None)
        return fail(error);
    if (DecodeError error = readHeader(fields, message); error != DecodeError::None)
        return fail(error);
    if (DecodeError error = readSecurity(fields, message.security, data, result.authOffset); error != DecodeError::None)
        return fail(error);
    // The flag read from the header decides which element must come next: an OCTET STRING for an
    // encrypted scoped PDU, a SEQUENCE for a clear one. The encrypted bytes are kept as they are,
    // for decodeScopedPdu once decrypted.
    if (message.flags & kFlagPriv) {
        Bytes encrypted;
        if (DecodeError error = readOctets(fields, encrypted); error != DecodeError::None)
            return fail(error);
        if (encrypted.empty())
            return fail(DecodeError::BadValue);
        message.encrypted.assign(encrypted.begin(), encrypted.end());
    } else {
        ScopedPdu &scoped = message.scoped.emplace();
        if (DecodeError error = readScopedPdu(fields, scoped); error != DecodeError::None)
            return fail(error);
    }
    if (!fields.atEnd())
        return fail(DecodeError::TrailingData);
    result.message = std::move(message);
    return result;
}

// Also false for a cut datagram or one with bytes after the outer SEQUENCE. True says nothing
// about the header or what follows it.
bool isVersion3(const std::uint8_t *data, std::size_t size)
{
    Cursor fields(Bytes{});
    return openMessage(Bytes(data, size), fields) == DecodeError::None;
}

// Reads no further than the header, so a number here does not mean that decode() would accept the
// message or that its digest holds.
std::optional<std::int32_t> peekMsgId(const std::uint8_t *data, std::size_t size)
{
    Cursor fields(Bytes{});
    Message message;
    if (openMessage(Bytes(data, size), fields) != DecodeError::None || readHeader(fields, message) != DecodeError::None)
        return std::nullopt;
    return message.msgId;
}

} // namespace kv::snmp::v3
