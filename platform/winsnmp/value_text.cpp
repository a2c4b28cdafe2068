/*
 * Turns an SNMP value into display text and hands it to callers as a C string in their own buffer.
 * valueText picks the form by the value's syntax and builds a std::string, or gives nullopt when
 * the value cannot be shown. The exported function calls it, copies what fits and reports an
 * unusable value or a cut text through the library's last task error. No state is kept between
 * calls apart from that error.
 */
#include "platform/winsnmp/value_text.h"

#include "platform/winsnmp/library.h"
#include "platform/winsnmp/oids.h"

#include <cstdio>
#include <cstring>

namespace kv::winsnmp {

namespace {

// Two digits a byte with a blank before each byte but the first: 0x0A 0xFF gives "0A FF". No bytes
// give an empty text.
std::string hexText(const smiOCTETS &octets)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(octets.len * 3);
    for (smiUINT32 i = 0; i < octets.len; ++i) {
        if (i)
            text.push_back(' ');
        text.push_back(digits[octets.ptr[i] >> 4]);
        text.push_back(digits[octets.ptr[i] & 0x0F]);
    }
    return text;
}

// An empty string counts as printable, so an empty OCTET STRING is shown as empty text. One byte
// outside the range, such as 0x00 or 0x80, sends the whole string to hex.
bool isPrintable(const smiOCTETS &octets)
{
    for (smiUINT32 i = 0; i < octets.len; ++i) {
        const smiBYTE c = octets.ptr[i];
        if (!((c >= 0x20 && c < 0x7F) || c == '\t' || c == '\r' || c == '\n'))
            return false;
    }
    return true;
}

} // namespace

std::optional<std::string> valueText(const smiVALUE &value)
{
    // A null pointer with length 0 is a valid empty value; only a null pointer that claims bytes
    // is refused, before anything reads through it.
    const auto badDescriptor = [](const auto &descriptor) { return descriptor.len != 0 && !descriptor.ptr; };
    switch (value.syntax) {
    case SNMP_SYNTAX_INT:
        return std::to_string(value.value.sNumber);
    case SNMP_SYNTAX_CNTR32:
    case SNMP_SYNTAX_GAUGE32:
    case SNMP_SYNTAX_UINT32:
    case SNMP_SYNTAX_TIMETICKS:
        return std::to_string(value.value.uNumber);
    case SNMP_SYNTAX_CNTR64:
        // The high half is widened before the shift, as shifting a 32-bit number by 32 is
        // undefined. A hipart of 1 and a lopart of 5 give 4294967301.
        return std::to_string((std::uint64_t{value.value.hNumber.hipart} << 32) | value.value.hNumber.lopart);
    case SNMP_SYNTAX_IPADDR: {
        if (badDescriptor(value.value.string))
            return std::nullopt;
        std::string text;
        for (smiUINT32 i = 0; i < value.value.string.len; ++i) {
            if (i)
                text.push_back('.');
            text += std::to_string(value.value.string.ptr[i]);
        }
        return text;
    }
    case SNMP_SYNTAX_OID:
        if (badDescriptor(value.value.oid))
            return std::nullopt;
        return formatOid(value.value.oid.ptr, value.value.oid.len);
    case SNMP_SYNTAX_OCTETS:
        if (badDescriptor(value.value.string))
            return std::nullopt;
        if (isPrintable(value.value.string))
            return std::string(reinterpret_cast<const char *>(value.value.string.ptr), value.value.string.len);
        return hexText(value.value.string);
    case SNMP_SYNTAX_OPAQUE:
    case SNMP_SYNTAX_BITS:
    case SNMP_SYNTAX_NSAPADDR:
        if (badDescriptor(value.value.string))
            return std::nullopt;
        return hexText(value.value.string);
    case SNMP_SYNTAX_NULL:
        return std::string("NULL");
    case SNMP_SYNTAX_NOSUCHOBJECT:
        return std::string("noSuchObject");
    case SNMP_SYNTAX_NOSUCHINSTANCE:
        return std::string("noSuchInstance");
    case SNMP_SYNTAX_ENDOFMIBVIEW:
        return std::string("endOfMibView");
    default:
        return std::nullopt;
    }
}

} // namespace kv::winsnmp

// The text is cut to size - 1 characters and always terminated; a cut text or an unknown
// syntax (empty text) fails with the reason as the task's last error.
SNMPAPI_STATUS KVWSNMPVALUETOSTR(smiLPCVALUE value, smiUINT32 size, LPSTR buffer)
{
    using namespace kv::winsnmp;
    if (!buffer || size == 0)
        return SNMPAPI_FAILURE;
    // Terminated before the value is looked at, so the failures below leave an empty string and
    // not the buffer's old contents.
    buffer[0] = '\0';
    if (!value)
        return SNMPAPI_FAILURE;
    const auto text = valueText(*value);
    if (!text) {
        Library::instance().failTask(SNMPAPI_SYNTAX_INVALID);
        return SNMPAPI_FAILURE;
    }
    // One place is kept for the terminator; size is at least 1 here, so the subtraction cannot
    // wrap. With size 5, the text "12345" is stored as "1234" and the call fails as truncated,
    // while size 6 takes it whole.
    const std::size_t copied = std::min<std::size_t>(text->size(), size - 1);
    std::memcpy(buffer, text->data(), copied);
    buffer[copied] = '\0';
    if (copied < text->size()) {
        Library::instance().failTask(SNMPAPI_OUTPUT_TRUNCATED);
        return SNMPAPI_FAILURE;
    }
    return SNMPAPI_SUCCESS;
}
