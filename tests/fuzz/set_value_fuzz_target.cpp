// Fuzz entry point of the set tool's value parsing: the first byte chooses the syntax of the
// variable's type keyword, the rest is the typed text. Any text must give a value of that
// syntax; a number must be the decimal the text begins with, modulo 2^32; an octet string the
// text's bytes (one zero byte for an empty text); an identifier the text itself.
#include "set/set_value.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

constexpr smiUINT32 kSyntaxes[] = {SNMP_SYNTAX_INT,       SNMP_SYNTAX_BITS,      SNMP_SYNTAX_OCTETS,
                                   SNMP_SYNTAX_NULL,      SNMP_SYNTAX_OID,       SNMP_SYNTAX_CNTR32,
                                   SNMP_SYNTAX_GAUGE32,   SNMP_SYNTAX_TIMETICKS, SNMP_SYNTAX_OPAQUE,
                                   SNMP_SYNTAX_UINT32,    SNMP_SYNTAX_IPADDR,    SNMP_SYNTAX_CNTR64};

bool isNumberSyntax(smiUINT32 syntax)
{
    return syntax == SNMP_SYNTAX_INT || syntax == SNMP_SYNTAX_CNTR32 || syntax == SNMP_SYNTAX_GAUGE32 ||
           syntax == SNMP_SYNTAX_TIMETICKS || syntax == SNMP_SYNTAX_UINT32;
}

// The decimal a text begins with, after blanks and tabs and an optional sign, modulo 2^32.
smiUINT32 leadingDecimal(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    std::uint32_t number = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        number = number * 10 + static_cast<std::uint32_t>(text[i] - '0');
    return negative ? 0u - number : number;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0)
        return 0;
    const smiUINT32 syntax = kSyntaxes[data[0] % std::size(kSyntaxes)];
    const std::string_view text(reinterpret_cast<const char *>(data + 1), size - 1);
    const SetValue value = ParseSetValue(text, syntax);
    if (value.syntax != syntax)
        std::abort();
    if (isNumberSyntax(syntax) && value.number != leadingDecimal(text))
        std::abort();
    if (syntax == SNMP_SYNTAX_OCTETS || syntax == SNMP_SYNTAX_BITS || syntax == SNMP_SYNTAX_OPAQUE) {
        const bool same = text.empty() ? value.octets == std::vector<smiBYTE>{0}
                                       : std::string_view(reinterpret_cast<const char *>(value.octets.data()),
                                                          value.octets.size()) == text;
        if (!same)
            std::abort();
    }
    if (syntax == SNMP_SYNTAX_OID && value.identifier != text)
        std::abort();
    if ((syntax == SNMP_SYNTAX_IPADDR || syntax == SNMP_SYNTAX_CNTR64 || syntax == SNMP_SYNTAX_NULL) &&
        (value.number != 0 || !value.octets.empty()))
        std::abort(); // a syntax without a reading of its own carries nothing
    return 0;
}
