// What the library-level tests share: the Qt application and a message pump, and a library
// started in the test's own directories (KV_WINDIR, XDG_RUNTIME_DIR) with a session whose
// window counts its notifications. The helper it starts is stopped when the test ends.
#pragma once

#include "common/winsnmp.h"

#include "tests/client/kv_driver.h"
#include "tests/client/message_pump.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace winsnmp_test {

using namespace std::chrono_literals;

constexpr UINT kNotification = WM_USER + 100;

using kvtest::ensureApplication;
using kvtest::pumpFor;
using kvtest::pumpUntil;

// The process id the serving helper wrote into the hub's lock file; -1 when there is none.
int servingHelperPid(const kvtest::TestDirs &dirs);
bool processAlive(int pid);

// KV_WSNMP.INI with loopback transport and a free trap port, plus the test's own lines.
std::string databaseText(int trapPort, const std::string &more);

class LibrarySession {
public:
    // Points KV_WINDIR and XDG_RUNTIME_DIR at the directories, starts the library and opens
    // a session (both checked by the test framework).
    explicit LibrarySession(const kvtest::TestDirs &dirs);
    ~LibrarySession();
    LibrarySession(const LibrarySession &) = delete;
    LibrarySession &operator=(const LibrarySession &) = delete;

    // Closes the session and cleans the library up now, leaving the helper to its own end.
    void end();

    HSNMP_SESSION session() const { return session_; }
    HWND window() const { return window_; }
    int notifications() const;
    // Waits until the count of notifications reaches n.
    bool waitNotifications(int n, std::chrono::milliseconds timeout = 5s) const;

private:
    const kvtest::TestDirs &dirs_;
    HWND window_ = 0;
    HSNMP_SESSION session_ = 0;
    bool started_ = false;
};

struct Binding {
    std::string name;
    smiUINT32 syntax;
    std::string text; // KVWSNMPVALUETOSTR
};

struct Received {
    smiINT type = 0;
    smiINT32 requestId = 0;
    smiINT errorStatus = 0;
    smiINT errorIndex = 0;
    std::string source;    // SnmpEntityToStr in the mode current when received
    std::string community; // SnmpContextToStr
    std::vector<Binding> bindings;
};

// SnmpRecvMsg on the session and everything read out of it (handles released); nullopt when
// nothing was waiting.
std::optional<Received> receive(HSNMP_SESSION session);

// A list of the identifiers with NULL values (0 for an empty list).
HSNMP_VBL makeList(HSNMP_SESSION session, const std::vector<std::string> &oids);

// Sends one PDU in the current translate mode from "MyApp" to the entity with the context;
// whether SnmpSendMsg succeeded (every handle made is released).
// errorStatus and errorIndex carry non-repeaters and max-repetitions of a get-bulk.
bool sendRequest(HSNMP_SESSION session, const std::string &entity, const std::string &context, smiINT type,
                 smiINT32 requestId, const std::vector<std::string> &oids, smiINT errorStatus = 0,
                 smiINT errorIndex = 0);

} // namespace winsnmp_test
