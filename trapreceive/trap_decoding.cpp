// DecodeTrap: the header fields, binding 1 as the uptime, binding 2 as the trap identifier
// and its classification, and the bindings after it as the additional names and values.
#include "trapreceive/trap_decoding.h"

#include "common/value_text.h"
#include "trapreceive/enterprise_names.h"
#include "platform/kernel/escaped_text.h"

#include <algorithm>
#include <cstring>

namespace {

// snmpTrapEnterprise.0: the binding an SNMPv1 trap carries last in its SNMPv2 form.
constexpr smiUINT32 kSnmpTrapEnterprise0[] = {1, 3, 6, 1, 6, 3, 1, 1, 4, 3, 0};

// Positions in the trap identifier, counted from 1.
constexpr smiUINT32 kRegistryPosition = 5;   // 4: under the private enterprises, 1.3.6.1.4
constexpr smiUINT32 kEnterprisePosition = 7; // the enterprise number, 1.3.6.1.4.1.N
constexpr smiUINT32 kGenericPosition = 10;   // the last number of 1.3.6.1.6.3.1.1.5.G
constexpr smiUINT32 kPrivateRegistry = 4;

const char *const kGenericTrapNames[] = {"coldStart", "warmStart", "linkDown", "linkUp",
                                         "authenticationFailure", "egpNeighborLoss"};

template <std::size_t N>
void copyText(char (&field)[N], const char *text)
{
    const std::size_t length = std::min(std::strlen(text), N - 1);
    std::memcpy(field, text, length);
    field[length] = '\0';
}

// The dotted text of an identifier, cut to the field. The library's value text writes it, which
// needs no started library.
void oidText(const smiOID &oid, char *field, smiUINT32 size)
{
    smiVALUE value{};
    value.syntax = SNMP_SYNTAX_OID;
    value.value.oid = oid;
    KVWSNMPVALUETOSTR(&value, size, field);
}

// The sub-identifier at a position counted from 1; false when the identifier is shorter.
bool subIdentifier(const smiOID &oid, smiUINT32 position, smiUINT32 &number)
{
    if (!oid.ptr || oid.len < position)
        return false;
    number = oid.ptr[position - 1];
    return true;
}

bool isTrapEnterpriseBinding(const TrapBinding &binding)
{
    const smiOID &name = binding.name;
    return name.ptr && name.len == std::size(kSnmpTrapEnterprise0) &&
           std::equal(name.ptr, name.ptr + name.len, kSnmpTrapEnterprise0);
}

// The value's text as the library writes it, its control bytes escaped: an octet string of
// printable characters with a tab or a line break in it is written as those characters.
template <std::size_t N>
void valueText(const smiVALUE &value, char (&field)[N])
{
    char text[N];
    KVWSNMPVALUETOSTR(&value, N, text);
    kv::kernel::EscapeControlBytes(text, field);
}

void decodeEntity(HSNMP_ENTITY handle, LPCSTR address, char (&number)[kHandleNumberSize],
                  char (&text)[kEntityTextSize])
{
    wsprintf(number, "%u", static_cast<unsigned>(handle));
    kv::kernel::EscapeControlBytes(handle != 0 && address ? address : "Not Available", text);
}

// A community longer than the field keeps what fits of it, its control bytes escaped.
void decodeContext(const TrapPduData &trap, TrapRecord &record)
{
    wsprintf(record.contextNumber, "%u", static_cast<unsigned>(trap.context));
    if (trap.context == 0 || !trap.community || (trap.community->len != 0 && !trap.community->ptr)) {
        copyText(record.community, "Not Available");
        return;
    }
    const std::string_view community(reinterpret_cast<const char *>(trap.community->ptr), trap.community->len);
    kv::kernel::EscapeControlBytes(community, record.community);
}

void decodeUpTime(const smiVALUE &value, TrapRecord &record)
{
    // The number is taken as TimeTicks whatever the syntax says.
    wsprintf(record.upTimeTicks, "%lu", static_cast<unsigned long>(value.value.uNumber));
    char text[kTimeTicksTextSize];
    FormatTimeTicks(value.value.uNumber, text);
    copyText(record.upTimeText, text);
}

void clearTrapIdentity(TrapRecord &record)
{
    record.trapOid[0] = '\0';
    record.trapName[0] = '\0';
    record.enterpriseNumber[0] = '\0';
    record.enterpriseName[0] = '\0';
}

// Binding 2: the trap identifier, and the trap's name from a few of its positions. Positions the
// identifier does not have count as not matching; a value that is no identifier shows as its
// text and names no known trap.
void classifyTrap(const smiVALUE &value, TrapRecord &record)
{
    clearTrapIdentity(record);
    if (value.syntax != SNMP_SYNTAX_OID) {
        valueText(value, record.trapOid);
        copyText(record.trapName, "unKnown");
        return;
    }
    const smiOID &oid = value.value.oid;
    oidText(oid, record.trapOid, kTrapOidSize);

    smiUINT32 number = 0;
    if (subIdentifier(oid, kRegistryPosition, number) && number == kPrivateRegistry) {
        copyText(record.trapName, "enterpriseSpecific");
        if (subIdentifier(oid, kEnterprisePosition, number)) {
            wsprintf(record.enterpriseNumber, "%lu", static_cast<unsigned long>(number));
            ReadEnterpriseName(record.enterpriseNumber, record.enterpriseName, kEnterpriseNameSize);
        }
        return;
    }
    copyText(record.trapName, "unKnown");
    if (subIdentifier(oid, kGenericPosition, number) && number >= 1 && number <= std::size(kGenericTrapNames))
        copyText(record.trapName, kGenericTrapNames[number - 1]);
}

// Which of bindings 3 to n are shown: all of them but the last when that is the
// snmpTrapEnterprise.0 an SNMPv1 trap brings, or when the trap had more bindings than were
// read (the last one read then stands for the cut); at most as many as the record holds.
int additionalBindingCount(const TrapPduData &trap, smiUINT32 read)
{
    if (read < 3)
        return 0;
    smiUINT32 last = read;
    if (trap.bindingCount > read || isTrapEnterpriseBinding(trap.bindings[read - 1]))
        last = read - 1;
    return static_cast<int>(std::min<smiUINT32>(last - 2, kMaxAdditionalBindings));
}

} // namespace

void DecodeTrap(const TrapPduData &trap, TrapRecord &record)
{
    wsprintf(record.requestId, "%lu", static_cast<unsigned long>(static_cast<smiUINT32>(trap.requestId)));
    decodeEntity(trap.source, trap.sourceAddress, record.sourceNumber, record.sourceAddress);
    decodeEntity(trap.destination, trap.destinationAddress, record.destinationNumber, record.destinationAddress);
    decodeContext(trap, record);

    const smiUINT32 read = trap.bindings ? std::min(trap.bindingCount, kMaxTrapBindings) : 0;
    record.bindingCount = read;
    // Fields a short trap does not fill are emptied: nothing of the previous trap stays.
    if (read >= 1) {
        decodeUpTime(trap.bindings[0].value, record);
    } else {
        record.upTimeTicks[0] = '\0';
        record.upTimeText[0] = '\0';
    }
    if (read >= 2)
        classifyTrap(trap.bindings[1].value, record);
    else
        clearTrapIdentity(record);

    record.additionalCount = additionalBindingCount(trap, read);
    for (int i = 0; i < record.additionalCount; ++i) {
        const TrapBinding &binding = trap.bindings[i + 2];
        oidText(binding.name, record.additionalName[i], kBindingNameSize);
        valueText(binding.value, record.additionalValue[i]);
    }
}
