/*
 * Turns object identifiers into dotted text and back, and compares and copies them. The helpers in
 * the namespace work on plain arrays and strings without library state; the exported calls wrap
 * them. Each exported call first checks that the library is started, then its arguments, and
 * reports a failure through failTask, since none of them takes a session.
 */
#include "platform/winsnmp/oids.h"

#include "common/winsnmp.h"
#include "platform/winsnmp/descriptors.h"
#include "platform/winsnmp/library.h"

#include <algorithm>
#include <cstring>

namespace kv::winsnmp {

std::optional<std::vector<std::uint32_t>> parseOid(const std::string &text)
{
    // A lone "." is refused like empty text, because nothing is left after the dot is skipped.
    std::size_t position = (!text.empty() && text[0] == '.') ? 1 : 0;
    if (position >= text.size())
        return std::nullopt;
    std::vector<std::uint32_t> ids;
    while (true) {
        std::uint64_t number = 0;
        const std::size_t start = position;
        while (position < text.size() && text[position] >= '0' && text[position] <= '9') {
            number = number * 10 + static_cast<std::uint64_t>(text[position] - '0');
            // Testing after each digit keeps the 64-bit sum far from overflow however long the
            // digit run is: 4294967295 passes, 4294967296 is refused at its last digit.
            if (number > 0xFFFFFFFFull)
                return std::nullopt;
            ++position;
        }
        // No digit was read, as in "1..3" or after the last dot of "1.3.", or the list is already
        // full: the 128th part is still stored, a 129th is refused.
        if (position == start || ids.size() == kMaxOidLength)
            return std::nullopt;
        ids.push_back(static_cast<std::uint32_t>(number));
        if (position == text.size())
            return ids;
        if (text[position] != '.')
            return std::nullopt;
        ++position;
    }
}

std::string formatOid(const std::uint32_t *ids, std::size_t count)
{
    std::string text;
    text.reserve(count * 4);
    for (std::size_t i = 0; i < count; ++i) {
        if (i)
            text.push_back('.');
        text += std::to_string(ids[i]);
    }
    return text;
}

int compareOids(const std::uint32_t *x, std::size_t xCount, const std::uint32_t *y, std::size_t yCount,
                std::size_t limit)
{
    if (limit != 0) {
        xCount = std::min(xCount, limit);
        yCount = std::min(yCount, limit);
    }
    const std::size_t common = std::min(xCount, yCount);
    for (std::size_t i = 0; i < common; ++i)
        if (x[i] != y[i])
            return x[i] < y[i] ? -1 : 1;
    if (xCount == yCount)
        return 0;
    return xCount < yCount ? -1 : 1;
}

} // namespace kv::winsnmp

using namespace kv::winsnmp;

namespace {

// A null pointer is accepted only with length 0, so an empty identifier passes; a caller that
// needs at least one part must test the length itself, as SnmpOidToStr does.
bool isValidOid(smiLPCOID oid) { return oid && (oid->len == 0 || oid->ptr) && oid->len <= kMaxOidLength; }

} // namespace

// The count of sub-identifiers on success.
SNMPAPI_STATUS SnmpStrToOid(LPCSTR string, smiLPOID oid)
{
    Library &lib = Library::instance();
    if (!lib.started())
        return lib.failTask(SNMPAPI_NOT_INITIALIZED);
    if (!string || !oid)
        return lib.failTask(SNMPAPI_OID_INVALID);
    const auto ids = parseOid(string);
    if (!ids)
        return lib.failTask(SNMPAPI_OID_INVALID);
    makeOid(*ids, *oid);
    // parseOid never gives an empty list, so a successful count is at least 1.
    return oid->len;
}

SNMPAPI_STATUS SnmpOidToStr(smiLPCOID oid, smiUINT32 size, LPSTR string)
{
    Library &lib = Library::instance();
    if (!lib.started())
        return lib.failTask(SNMPAPI_NOT_INITIALIZED);
    if (!isValidOid(oid) || oid->len == 0)
        return lib.failTask(SNMPAPI_OID_INVALID);
    // Size 0 has to be refused here, as the size - 1 below would wrap round to a huge unsigned
    // value.
    if (!string || size == 0)
        return lib.failTask(SNMPAPI_SIZE_INVALID);
    const std::string text = formatOid(oid->ptr, oid->len);
    const std::size_t copied = std::min<std::size_t>(text.size(), size - 1);
    std::memcpy(string, text.data(), copied);
    string[copied] = '\0';
    if (copied < text.size())
        return lib.failTask(SNMPAPI_OUTPUT_TRUNCATED);
    return static_cast<SNMPAPI_STATUS>(text.size());
}

// A copy the caller releases with SnmpFreeDescriptor (an empty identifier copies as empty).
SNMPAPI_STATUS SnmpOidCopy(smiLPCOID source, smiLPOID destination)
{
    Library &lib = Library::instance();
    if (!lib.started())
        return lib.failTask(SNMPAPI_NOT_INITIALIZED);
    if (!isValidOid(source) || !destination)
        return lib.failTask(SNMPAPI_OID_INVALID);
    makeOid(oidOf(*source), *destination);
    return SNMPAPI_SUCCESS;
}

SNMPAPI_STATUS SnmpOidCompare(smiLPCOID x, smiLPCOID y, smiUINT32 maxLength, smiLPINT result)
{
    Library &lib = Library::instance();
    if (!lib.started())
        return lib.failTask(SNMPAPI_NOT_INITIALIZED);
    if (!isValidOid(x) || !isValidOid(y))
        return lib.failTask(SNMPAPI_OID_INVALID);
    // A limit of 0 passes and means the whole identifiers are compared.
    if (maxLength > kMaxOidLength)
        return lib.failTask(SNMPAPI_SIZE_INVALID);
    if (!result)
        return lib.failTask(SNMPAPI_OPERATION_INVALID);
    *result = compareOids(x->ptr, x->len, y->ptr, y->len, maxLength);
    return SNMPAPI_SUCCESS;
}
