// The typed value of a set request, by syntax.
#include "set/set_value.h"

namespace {

// Decimal text to 32 bits: blanks and tabs first, then a sign, then digits; every step of
// the arithmetic wraps modulo 2^32.
smiUINT32 decimalBits(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';
    smiUINT32 bits = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        bits = bits * 10u + static_cast<smiUINT32>(text[at] - '0');
    return negative ? 0u - bits : bits;
}

} // namespace

SetValue ParseSetValue(std::string_view text, smiUINT32 syntax)
{
    SetValue value;
    value.syntax = syntax;
    switch (syntax) {
    case SNMP_SYNTAX_INT:
    case SNMP_SYNTAX_CNTR32:
    case SNMP_SYNTAX_GAUGE32:
    case SNMP_SYNTAX_TIMETICKS:
    case SNMP_SYNTAX_UINT32:
        value.number = decimalBits(text);
        break;
    case SNMP_SYNTAX_BITS:
    case SNMP_SYNTAX_OCTETS:
    case SNMP_SYNTAX_OPAQUE:
        value.octets.assign(text.begin(), text.end());
        if (value.octets.empty())
            value.octets.push_back(0);
        break;
    case SNMP_SYNTAX_OID:
        value.identifier = text;
        break;
    default:
        break; // NULL, and syntaxes a typed text does not make: nothing but the syntax
    }
    return value;
}
