// Fuzz entry point of the trap receiver's decoding: any trap message that reaches a session
// (an SNMPv1 trap in its SNMPv2 form, an SNMPv2 trap or an inform, whatever its bindings hold)
// must decode into the record with every text terminated within its field, and its report must
// stay within the longest report the log's buffer has room for.
#include "platform/winsnmp/ber.h"
#include "platform/winsnmp/trap_conversion.h"
#include "trapreceive/trap_decoding.h"
#include "trapreceive/trap_report.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace snmp = kv::snmp;

namespace {

// The value as SnmpGetVb hands it over; its descriptors point into the message.
smiVALUE libraryValue(snmp::Value &value)
{
    smiVALUE out{};
    out.syntax = value.syntax;
    switch (value.syntax) {
    case snmp::syntax::Integer:
        out.value.sNumber = static_cast<smiINT32>(value.integer);
        break;
    case snmp::syntax::OctetString:
    case snmp::syntax::IpAddress:
    case snmp::syntax::Opaque:
    case snmp::syntax::NsapAddress:
    case snmp::syntax::Bits:
        out.value.string.len = static_cast<smiUINT32>(value.bytes.size());
        out.value.string.ptr = value.bytes.data();
        break;
    case snmp::syntax::ObjectIdentifier:
        out.value.oid.len = static_cast<smiUINT32>(value.oid.size());
        out.value.oid.ptr = value.oid.data();
        break;
    case snmp::syntax::Counter64:
        out.value.hNumber.hipart = static_cast<smiUINT32>(value.unsignedValue >> 32);
        out.value.hNumber.lopart = static_cast<smiUINT32>(value.unsignedValue);
        break;
    default:
        out.value.uNumber = static_cast<smiUINT32>(value.unsignedValue);
        break;
    }
    return out;
}

template <std::size_t N>
void checkTerminated(const char (&field)[N])
{
    if (std::memchr(field, '\0', N) == nullptr)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // An empty Windows directory: no "Enterprises" names, and nothing of the user's is read.
    const char *given = std::getenv("KV_FUZZ_DIR");
    const std::filesystem::path windir = given ? std::filesystem::path(given) / "windir"
                                               : std::filesystem::temp_directory_path() /
                                                     ("kv-trap-decoding-fuzz-" + std::to_string(getuid()));
    std::filesystem::create_directories(windir);
    setenv("KV_WINDIR", windir.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const snmp::DecodeResult decoded = snmp::decode(data, size);
    if (!decoded.message)
        return 0;
    snmp::Message message = *decoded.message;
    snmp::Pdu pdu = message.pdu;
    if (pdu.type == snmp::pdu_type::V1Trap) {
        pdu = kv::winsnmp::toV2Trap(pdu);
    } else if (pdu.type != snmp::pdu_type::V2Trap && pdu.type != 0xA6) {
        return 0; // only traps and informs reach a trap registration
    }
    if (pdu.bindings.empty())
        return 0; // the library drops it

    std::vector<TrapBinding> bindings;
    for (std::size_t i = 0; i < pdu.bindings.size() && i < kMaxTrapBindings; ++i) {
        snmp::VarBind &binding = pdu.bindings[i];
        bindings.push_back({.name = {static_cast<smiUINT32>(binding.name.size()), binding.name.data()},
                            .value = libraryValue(binding.value)});
    }
    const smiOCTETS community{static_cast<smiUINT32>(message.community.size()), message.community.data()};
    const TrapPduData trap{.source = 1,
                           .sourceAddress = "127.0.0.1:162",
                           .destination = 2,
                           .destinationAddress = "127.0.0.1",
                           .context = 3,
                           .community = &community,
                           .pduType = pdu.type,
                           .requestId = pdu.requestId,
                           .bindingCount = static_cast<smiUINT32>(pdu.bindings.size()),
                           .bindings = bindings.data()};
    TrapRecord record;
    std::memset(&record, 0x5A, sizeof record); // no field may rely on coming in cleared
    DecodeTrap(trap, record);

    checkTerminated(record.requestId);
    checkTerminated(record.sourceAddress);
    checkTerminated(record.community);
    checkTerminated(record.upTimeTicks);
    checkTerminated(record.upTimeText);
    checkTerminated(record.trapOid);
    checkTerminated(record.trapName);
    checkTerminated(record.enterpriseNumber);
    checkTerminated(record.enterpriseName);
    if (record.additionalCount < 0 || record.additionalCount > kMaxAdditionalBindings)
        std::abort();
    for (int i = 0; i < record.additionalCount; ++i) {
        checkTerminated(record.additionalName[i]);
        checkTerminated(record.additionalValue[i]);
    }

    std::vector<char> report(kLongestTrapReport);
    const SYSTEMTIME received{.wYear = 2026, .wMonth = 12, .wDayOfWeek = 3, .wDay = 23, .wHour = 20,
                              .wMinute = 55, .wSecond = 1, .wMilliseconds = 0};
    if (ComposeTrapReport(record, received, report.data()) > kLongestTrapReport)
        std::abort();
    return 0;
}
