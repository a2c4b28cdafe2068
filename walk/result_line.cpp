// Forming a result line from a binding.
#include "walk/result_line.h"

#include "mib/names/mib_names.h"

#include <cstring>

namespace {

constexpr char kCutMark[] = "...";

// A named identifier in place of the dotted one at the line start, cut as a long dotted one is.
int writeNamed(char *line, const std::string &named)
{
    if (named.size() < static_cast<std::size_t>(kIdentifierTextSize)) {
        std::memcpy(line, named.c_str(), named.size() + 1);
        return static_cast<int>(named.size());
    }
    std::memcpy(line, named.data(), kCutIdentifierLength);
    std::memcpy(line + kCutIdentifierLength, kCutMark, sizeof kCutMark);
    return kCutIdentifierLength + static_cast<int>(sizeof kCutMark - 1);
}

// The identifier's text at the line start; its length.
int writeIdentifier(char *line, const smiOID &name, const kv::mib::MibNames *names)
{
    line[0] = '\0';
    const SNMPAPI_STATUS length = SnmpOidToStr(&name, kIdentifierTextSize, line);
    if (length != SNMPAPI_FAILURE)
        return names ? writeNamed(line, names->identifierText(line)) : static_cast<int>(length);
    // The library wrote what fitted of an identifier too long for the line, or nothing for
    // one it cannot write at all.
    if (std::strlen(line) < static_cast<std::size_t>(kCutIdentifierLength))
        return 0;
    std::memcpy(line + kCutIdentifierLength, kCutMark, sizeof kCutMark);
    return kCutIdentifierLength + static_cast<int>(sizeof kCutMark - 1);
}

} // namespace

int FormResultLine(char *line, const smiOID &name, const smiVALUE &value, const kv::mib::MibNames *names)
{
    int length = writeIdentifier(line, name, names);
    line[length++] = '=';
    // The value gets what is left of the line's kResultLineSize - 2 characters before CR LF,
    // and one byte more for its terminator.
    line[length] = '\0';
    KVWSNMPVALUETOSTR(&value, static_cast<smiUINT32>(kResultLineSize - 1 - length), line + length);
    length = static_cast<int>(std::strlen(line));
    line[length++] = '\r';
    line[length++] = '\n';
    line[length] = '\0';
    return length;
}
