// The helper's error log KV_WSOCK.LOG: one line per failure with date, time, message text and
// code, and when the code is not 0 a second line with the code's WinSock text.
//
// No sender can flood it. An entry (one message with one code) that comes more than a few
// times in a second is held back and counted; once its repeats have stopped for a second, or it
// has been held back for a minute, one summary line in the log's own form says how many were
// left out ("RecvFrom Failed: 12345 more in the last 60 s(10040)"); a note's summary carries the
// sum of the values it leaves out, so that counts are kept. When the file passes its size
// limit it is kept as KV_WSOCK.OLD (replacing an older one) and a new file is begun. A log that
// cannot be written is said on standard error and in the system log, once, and again when
// writing works again.
#pragma once

#include "platform/kernel/log_write_health.h"
#include "platform/windows.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <utility>

namespace kv::wsock {

class HelperLog {
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    static constexpr std::uint64_t kDefaultSizeLimit = 10 * 1024 * 1024;
    static constexpr int kEntriesPerSecond = 3;                    // of one entry, before holding back
    static constexpr auto kQuietBeforeSummary = std::chrono::seconds(1);
    static constexpr auto kLongestHoldBack = std::chrono::seconds(60);
    static constexpr UINT kSummaryTimer = 1; // the helper window's timer for summary lines

    // `module` holds the string table (log file name, line format, texts).
    explicit HelperLog(HINSTANCE module, Now now = Clock::now);

    // The bound of the file, in bytes (0 keeps the default).
    void setSizeLimit(std::uint64_t bytes) { sizeLimit_ = bytes != 0 ? bytes : kDefaultSizeLimit; }
    std::uint64_t sizeLimit() const { return sizeLimit_; }

    // Appends the entry to the log file in the current directory, creating the file on the
    // first entry.
    void write(UINT messageId, short code);
    // How repeats of a note are summed up: the values they leave out added (counts), or each
    // value its own entry whose summary keeps it (a measure, such as a buffer size).
    enum class Repeats { summed, kept };
    // A line of the helper's own: the message text, the detail after it, and the value in
    // parentheses; never a WinSock text. Held back when the same text comes again and again
    // (whatever its value, when its values are summed). Control characters of the detail, which
    // may come from a file or the network, are written as \xHH: they never break or colour a line.
    void note(UINT messageId, long value, const std::string &detail = {}, Repeats repeats = Repeats::summed);
    // The message text of the string table.
    std::string text(UINT messageId) const { return loadString(messageId); }
    // A line of the same form with a text of the program's own and code 0: what the helper
    // found amiss at its start (the local database missing or readable by others).
    void writeNote(const std::string &text);

    // Writes the summary lines that are due; whether held-back entries still wait for theirs.
    bool writeSummaries();
    // While held-back entries wait, this window's timer kSummaryTimer calls writeSummaries.
    void setTimerWindow(HWND window) { timerWindow_ = window; }

private:
    struct Repeated {
        Clock::time_point secondStart{};
        int entriesThisSecond = 0;
        unsigned long heldBack = 0;
        Clock::time_point firstHeldBack{};
        Clock::time_point lastHeldBack{};
        std::string text; // the message text, for the summary
        long code = 0;    // an entry's code; a note's values held back, summed
    };
    using Key = std::tuple<UINT, long, std::string>; // message id, code, a note's detail

    // Whether the entry may be written now; counts it when not. A held-back note adds its value
    // to the summary's (`summed`); an entry's code is the same in every repeat.
    bool admit(const Key &key, const std::string &text, long code, bool summed = false);
    std::string line(const std::string &text, long code) const;
    // Writes the lines as one write, starting a new file first when the limit would be passed.
    void append(const std::string &lines);
    std::string loadString(UINT id) const;

    HINSTANCE module_;
    Now now_;
    std::uint64_t sizeLimit_ = kDefaultSizeLimit;
    std::map<Key, Repeated> repeats_;
    HWND timerWindow_ = 0;
    bool timerSet_ = false;
    kv::kernel::LogWriteHealth health_{"KV_WSOCK"};
};

} // namespace kv::wsock
