/*
 * Converts values between the API's C structures and the codec's snmp::Value, and manages the
 * memory that descriptors handed to applications point to. Each such block is allocated here and
 * entered in one set of live pointers, which later decides whether a pointer passed back may be
 * freed. Values going out to the application get fresh blocks, and values coming in are copied
 * into vectors, so neither side keeps pointers into the other's data. An application returns a
 * block through SnmpFreeDescriptor.
 */
#include "platform/winsnmp/descriptors.h"

#include "platform/winsnmp/library.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_set>

namespace kv::winsnmp {

namespace {

std::unordered_set<const void *> &liveBlocks()
{
    static std::unordered_set<const void *> blocks;
    return blocks;
}

// The count must not be 0, since malloc may then return null and that would be thrown as
// bad_alloc; makeOctets and makeOid return early for empty input.
template <typename T>
T *allocateBlock(std::size_t count)
{
    T *block = static_cast<T *>(std::malloc(count * sizeof(T)));
    if (!block)
        throw std::bad_alloc();
    liveBlocks().insert(block);
    return block;
}

bool isDescriptorSyntax(smiUINT32 syntax)
{
    switch (syntax) {
    case SNMP_SYNTAX_OCTETS:
    case SNMP_SYNTAX_BITS:
    case SNMP_SYNTAX_OPAQUE:
    case SNMP_SYNTAX_IPADDR:
    case SNMP_SYNTAX_NSAPADDR:
    case SNMP_SYNTAX_OID:
        return true;
    default:
        return false;
    }
}

} // namespace

void makeOctets(const std::uint8_t *data, std::size_t size, smiOCTETS &out)
{
    out.len = static_cast<smiUINT32>(size);
    // Empty input leaves length 0 and a null pointer, a descriptor that owns no block.
    out.ptr = nullptr;
    if (size == 0)
        return;
    out.ptr = allocateBlock<smiBYTE>(size);
    std::memcpy(out.ptr, data, size);
}

void makeOid(const std::vector<std::uint32_t> &ids, smiOID &out)
{
    out.len = static_cast<smiUINT32>(ids.size());
    out.ptr = nullptr;
    if (ids.empty())
        return;
    out.ptr = allocateBlock<smiUINT32>(ids.size());
    std::memcpy(out.ptr, ids.data(), ids.size() * sizeof(smiUINT32));
}

bool isLibraryBlock(const void *block) { return block && liveBlocks().count(block) != 0; }

bool releaseBlock(void *block)
{
    // The erase is also the ownership test: a foreign pointer, or the same block a second time,
    // removes nothing and returns false before free is reached.
    if (!block || liveBlocks().erase(block) == 0)
        return false;
    std::free(block);
    return true;
}

std::vector<std::uint32_t> oidOf(const smiOID &oid)
{
    if (!oid.ptr || oid.len == 0)
        return {};
    return {oid.ptr, oid.ptr + oid.len};
}

bool isKnownSyntax(smiUINT32 syntax)
{
    switch (syntax) {
    case SNMP_SYNTAX_INT:
    case SNMP_SYNTAX_BITS:
    case SNMP_SYNTAX_OCTETS:
    case SNMP_SYNTAX_NULL:
    case SNMP_SYNTAX_OID:
    case SNMP_SYNTAX_IPADDR:
    case SNMP_SYNTAX_CNTR32:
    case SNMP_SYNTAX_GAUGE32:
    case SNMP_SYNTAX_TIMETICKS:
    case SNMP_SYNTAX_OPAQUE:
    case SNMP_SYNTAX_NSAPADDR:
    case SNMP_SYNTAX_CNTR64:
    case SNMP_SYNTAX_UINT32:
    case SNMP_SYNTAX_NOSUCHOBJECT:
    case SNMP_SYNTAX_NOSUCHINSTANCE:
    case SNMP_SYNTAX_ENDOFMIBVIEW:
        return true;
    default:
        return false;
    }
}

bool toWireValue(const smiVALUE &value, snmp::Value &out)
{
    // Clears what an earlier use left, so only the field that belongs to the syntax carries data.
    // After a false return the contents are not meant for use.
    out = snmp::Value{};
    out.syntax = value.syntax;
    switch (value.syntax) {
    case SNMP_SYNTAX_INT:
        out.integer = value.value.sNumber;
        return true;
    case SNMP_SYNTAX_CNTR32:
    case SNMP_SYNTAX_GAUGE32:
    case SNMP_SYNTAX_TIMETICKS:
    case SNMP_SYNTAX_UINT32:
        out.unsignedValue = value.value.uNumber;
        return true;
    case SNMP_SYNTAX_CNTR64:
        // Widened before the shift so the high half is kept: hipart 1 and lopart 2 give
        // 4294967298.
        out.unsignedValue = (std::uint64_t{value.value.hNumber.hipart} << 32) | value.value.hNumber.lopart;
        return true;
    case SNMP_SYNTAX_OCTETS:
    case SNMP_SYNTAX_BITS:
    case SNMP_SYNTAX_OPAQUE:
    case SNMP_SYNTAX_IPADDR:
    case SNMP_SYNTAX_NSAPADDR:
        // A length without a pointer is refused, while length 0 passes with empty bytes, except
        // for an IpAddress, which must have exactly 4.
        if (value.value.string.len != 0 && !value.value.string.ptr)
            return false;
        if (value.syntax == SNMP_SYNTAX_IPADDR && value.value.string.len != 4)
            return false;
        if (value.value.string.len)
            out.bytes.assign(value.value.string.ptr, value.value.string.ptr + value.value.string.len);
        return true;
    case SNMP_SYNTAX_OID:
        if (value.value.oid.len != 0 && !value.value.oid.ptr)
            return false;
        out.oid = oidOf(value.value.oid);
        return true;
    case SNMP_SYNTAX_NULL:
    case SNMP_SYNTAX_NOSUCHOBJECT:
    case SNMP_SYNTAX_NOSUCHINSTANCE:
    case SNMP_SYNTAX_ENDOFMIBVIEW:
        return true;
    default:
        return false;
    }
}

void toApiValue(const snmp::Value &value, smiVALUE &out)
{
    // NULL, the exceptions and unknown syntaxes set nothing but the syntax, so the rest of the
    // record reads as zero.
    std::memset(&out, 0, sizeof out);
    out.syntax = value.syntax;
    switch (value.syntax) {
    case SNMP_SYNTAX_INT:
        out.value.sNumber = static_cast<smiINT>(value.integer);
        break;
    case SNMP_SYNTAX_CNTR32:
    case SNMP_SYNTAX_GAUGE32:
    case SNMP_SYNTAX_TIMETICKS:
    case SNMP_SYNTAX_UINT32:
        out.value.uNumber = static_cast<smiUINT32>(value.unsignedValue);
        break;
    case SNMP_SYNTAX_CNTR64:
        // The reverse of the join in toWireValue: 4294967298 splits into hipart 1 and lopart 2.
        out.value.hNumber.hipart = static_cast<smiUINT32>(value.unsignedValue >> 32);
        out.value.hNumber.lopart = static_cast<smiUINT32>(value.unsignedValue);
        break;
    case SNMP_SYNTAX_OID:
        makeOid(value.oid, out.value.oid);
        break;
    default:
        if (isDescriptorSyntax(value.syntax))
            makeOctets(value.bytes.data(), value.bytes.size(), out.value.string);
        break;
    }
}

} // namespace kv::winsnmp

// A descriptor of any syntax is accepted: only the syntaxes that carry a descriptor have
// anything to release. The caller may hand over the descriptor itself (&value.value.string)
// or the whole value record (&value) whose syntax matches; both are released.
SNMPAPI_STATUS SnmpFreeDescriptor(smiUINT32 syntax, smiLPOPAQUE descriptor)
{
    using namespace kv::winsnmp;
    Library &lib = Library::instance();
    if (!lib.started())
        return lib.failTask(SNMPAPI_NOT_INITIALIZED);
    if (!isKnownSyntax(syntax))
        return lib.failTask(SNMPAPI_SYNTAX_INVALID);
    if (!descriptor)
        return lib.failTask(SNMPAPI_OPERATION_INVALID);
    // Numbers, NULL and the exceptions succeed here without the descriptor being read.
    if (!isDescriptorSyntax(syntax))
        return SNMPAPI_SUCCESS;
    // smiOCTETS and smiOID share one layout: a 32-bit count and a pointer.
    auto *direct = static_cast<smiOCTETS *>(descriptor);
    // The direct reading is tried first. If the caller passed a whole value record, the pointer
    // read here overlaps the record's own length field, which is not a live block, so control
    // moves on to the record test.
    if (isLibraryBlock(direct->ptr)) {
        releaseBlock(direct->ptr);
        // Clearing the descriptor makes a second call on it harmless: it finds a null pointer and
        // reports success.
        direct->ptr = nullptr;
        direct->len = 0;
        return SNMPAPI_SUCCESS;
    }
    if (!direct->ptr)
        return SNMPAPI_SUCCESS; // an empty descriptor holds nothing
    auto *record = static_cast<smiVALUE *>(descriptor);
    // The record's own syntax must equal the argument before its pointer is considered.
    if (record->syntax == syntax && isLibraryBlock(record->value.string.ptr)) {
        releaseBlock(record->value.string.ptr);
        record->value.string.ptr = nullptr;
        record->value.string.len = 0;
        return SNMPAPI_SUCCESS;
    }
    // Neither reading led to a live block, so nothing is freed and the caller's memory stays as it
    // was.
    return lib.failTask(SNMPAPI_OPERATION_INVALID);
}
