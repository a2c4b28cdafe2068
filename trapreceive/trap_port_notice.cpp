#include "trapreceive/trap_port_notice.h"

#include "common/tool_frame.h"

#include <cstdio>

namespace {

constexpr smiUINT32 kInUse = 10048;           // WSAEADDRINUSE
constexpr smiUINT32 kNeedsPrivilege = 10013;  // WSAEACCES
constexpr smiUINT32 kFirstUnprivileged = 1024;

// A fragment without capital or full stop, because both callers set it after a colon and continue
// the sentence.
std::string reason(smiUINT32 error)
{
    switch (error) {
    case kInUse:
        return "it is in use by another program";
    case kNeedsPrivilege:
        return "only a program with the privilege to bind ports below 1024 may open it";
    default:
        return "WinSock error " + std::to_string(error);
    }
}

} // namespace

std::string TrapPortFailureLine(smiUINT32 port, smiUINT32 error)
{
    return "the trap port (UDP " + std::to_string(port) + ") cannot be opened: " + reason(error) +
           "; no trap arrives until it is";
}

std::string TrapPortFailureText(smiUINT32 port, smiUINT32 error, const std::string &databasePath)
{
    // The example is the next port up, so 1162 gives 1163; 162 is below 1024 and 65535 has no
    // successor, so both give 16162.
    const smiUINT32 example = port >= kFirstUnprivileged && port < 65535 ? port + 1 : 16162;
    std::string text = "The trap port, UDP port " + std::to_string(port) + ", cannot be opened: " + reason(error) +
                       ". No trap arrives until it is.\n\nTo receive traps, set TrapPort to ";
    text += error == kInUse ? "another port" : "a port";
    text += " above 1023 in section [Transport] of " + databasePath + " (for example TrapPort=" +
            std::to_string(example) + ")";
    // Offered for this error alone: a privilege does not free a port that another program holds.
    if (error == kNeedsPrivilege)
        text += ", or give the helper kv_wsock the capability to bind low ports (sudo setcap "
                "'cap_net_bind_service=+ep' \"$(command -v kv_wsock)\")";
    text += "; then close every program of the kit, since the helper reads TrapPort when it starts."
            "\n\nMeanwhile KV_TRAPS keeps running, and the helper keeps trying the port.";
    return text;
}

std::string TrapPortMovedLine(smiUINT32 port, smiUINT32 configured)
{
    return "traps arrive on UDP port " + std::to_string(port) + ", not on UDP port " + std::to_string(configured) +
           " that TrapPort now names: close every program of the kit for the change";
}

std::string TrapPortMovedText(smiUINT32 port, smiUINT32 configured, const std::string &databasePath)
{
    return "Traps arrive on UDP port " + std::to_string(port) + ", the trap port the helper kv_wsock opened when it "
           "started. TrapPort in section [Transport] of " + databasePath + " now asks for UDP port " +
           std::to_string(configured) + ": traps sent there are not received.\n\nThe helper reads TrapPort when it "
           "starts: close every program of the kit for the change, then open KV_TRAPS again.";
}

void ShowTrapPortNotice()
{
    KvTrapPortStatus status{};
    if (KVWSNMPGETTRAPPORTSTATUS(gFrame.session, &status) == SNMPAPI_FAILURE)
        return;
    const std::string database = kv::kernel::profilePath(kv::kernel::kLocalDatabaseFile);
    // A port moved comes first: the failure, if any, is of a port no longer asked for.
    if (status.configuredPort != 0 && status.port != status.configuredPort) {
        std::fprintf(stderr, "kv_traps: %s\n", TrapPortMovedLine(status.port, status.configuredPort).c_str());
        const std::string text = TrapPortMovedText(status.port, status.configuredPort, database);
        MessageBox(gFrame.mainWindow, text.c_str(), "Trap Port Moved", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (status.error == 0)
        return;
    std::fprintf(stderr, "kv_traps: %s\n", TrapPortFailureLine(status.port, status.error).c_str());
    const std::string text = TrapPortFailureText(status.port, status.error, database);
    MessageBox(gFrame.mainWindow, text.c_str(), "Trap Port Not Open", MB_OK | MB_ICONEXCLAMATION);
}
