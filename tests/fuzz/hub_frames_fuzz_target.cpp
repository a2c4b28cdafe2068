// Fuzz entry point of the hub protocol as a library copy meets it: any byte stream from the hub,
// cut anywhere, must be split into frames or refused as malformed by the frame reader, and every
// Response or Trap frame in it must be delivered or dropped by the client without a fault; what
// reaches the session (a trap or inform of a registration for all traps) must be receivable and
// readable through the library's calls.
#include "common/winsnmp.h"
#include "platform/winsnmp/delivery.h"
#include "platform/winsnmp/hub_protocol.h"
#include "platform/windows.h"
#include "tests/client/message_pump.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace hub = kv::winsnmp::hub;

namespace {

HSNMP_SESSION gSession = 0;

LRESULT quietWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Takes every waiting PDU off the session and reads it as a program would.
void drainSession()
{
    HSNMP_ENTITY source = 0, destination = 0;
    HSNMP_CONTEXT context = 0;
    HSNMP_PDU pdu = 0;
    while (SnmpRecvMsg(gSession, &source, &destination, &context, &pdu) != SNMPAPI_FAILURE) {
        smiINT type = 0, status = 0, index = 0;
        smiINT32 id = 0;
        HSNMP_VBL list = 0;
        if (SnmpGetPduData(pdu, &type, &id, &status, &index, &list) != SNMPAPI_FAILURE) {
            const smiUINT32 count = SnmpCountVbl(list);
            for (smiUINT32 i = 1; i <= count; ++i) {
                smiOID name{};
                smiVALUE value{};
                if (SnmpGetVb(list, i, &name, &value) == SNMPAPI_FAILURE)
                    std::abort(); // a binding the list counts must be readable
                char text[512];
                KVWSNMPVALUETOSTR(&value, sizeof text, text);
                SnmpFreeDescriptor(SNMP_SYNTAX_OID, &name);
                SnmpFreeDescriptor(value.syntax, &value.value);
            }
            SnmpFreeVbl(list);
        }
        char address[64];
        if (source)
            SnmpEntityToStr(source, sizeof address, address);
        SnmpFreeEntity(source);
        SnmpFreeEntity(destination);
        SnmpFreeContext(context);
        SnmpFreePdu(pdu);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The library of a program: started in directories of its own (KV_FUZZ_DIR, else one
    // under the temporary folder), with a session registered for every trap, as the trap
    // receiver has it. The helper it starts ends by itself once the fuzzer has gone.
    const char *given = std::getenv("KV_FUZZ_DIR");
    const std::filesystem::path root = given ? std::filesystem::path(given)
                                             : std::filesystem::temp_directory_path() /
                                                   ("kv-hub-frames-fuzz-" + std::to_string(getuid()));
    std::filesystem::create_directories(root / "windir");
    std::filesystem::create_directories(root / "runtime");
    std::filesystem::permissions(root, std::filesystem::perms::owner_all);
    std::filesystem::permissions(root / "runtime", std::filesystem::perms::owner_all);
    setenv("KV_WINDIR", (root / "windir").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
    kvtest::ensureApplication();
    WNDCLASS wc{};
    wc.lpfnWndProc = quietWindowProc;
    wc.lpszClassName = "KV_HUB_FUZZ";
    RegisterClass(&wc);
    const HWND window = CreateWindow("KV_HUB_FUZZ", "fuzz", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, 0, 0, 0, nullptr);
    smiUINT32 major = 0, minor = 0, level = 0, translate = 0, retransmit = 0;
    if (SnmpStartup(&major, &minor, &level, &translate, &retransmit) != SNMPAPI_FAILURE) {
        gSession = SnmpOpen(window, WM_USER + 1);
        if (SnmpRegister(gSession, 0, 0, 0, nullptr, SNMPAPI_ON) == SNMPAPI_FAILURE)
            gSession = 0;
    }
    if (gSession == 0)
        std::fprintf(stderr, "hub_frames: no session registered for traps (error %u); only the frame reader "
                             "and delivery without a session are exercised\n",
                     static_cast<unsigned>(SnmpGetLastError(0)));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    // The first byte says where the rest, the stream, is cut, so frames also arrive in pieces.
    if (size == 0)
        return 0;
    const std::uint8_t *stream = data + 1;
    const std::size_t length = size - 1;
    const std::size_t cut = length == 0 ? 0 : data[0] % length;
    hub::FrameReader reader;
    for (const auto &[from, to] : {std::pair{std::size_t{0}, cut}, std::pair{cut, length}}) {
        reader.append(stream + from, to - from);
        while (auto frame = reader.next()) {
            if (frame->body.size() > hub::kMaxFrameBody)
                std::abort();
            kv::winsnmp::deliverFrame(*frame);
        }
    }
    if (gSession != 0) {
        drainSession();
        kvtest::pumpFor(std::chrono::milliseconds(0)); // the notifications it posted
    }
    return 0;
}
