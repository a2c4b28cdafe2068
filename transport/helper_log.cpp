// Log lines are built from string 7, "%s %s %s(%d)\r\n": date MM/DD/YY, time HH:MM:SS, text,
// code. Texts are never cut short: the WinSock texts run up to 73 characters and a note may
// carry a path, so each line is built to the length it needs.
#include "transport/helper_log.h"

#include "transport/resources.h"

#include "platform/kernel/escaped_text.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

namespace kv::wsock {

namespace {

constexpr int kTextSize = 128;

} // namespace

HelperLog::HelperLog(HINSTANCE module, Now now) : module_(module), now_(std::move(now)) {}

std::string HelperLog::loadString(UINT id) const
{
    char text[kTextSize] = "";
    LoadString(module_, id, text, kTextSize);
    return text;
}

std::string HelperLog::line(const std::string &text, long code) const
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char date[9];
    char clock[9];
    kv::kernel::formatLogDate(now, date);
    kv::kernel::formatLogTime(now, clock);
    // The format's %d takes an int: a note's value beyond that range is written in full by
    // putting the value into the text's place of the format's own digits.
    std::string format = loadString(IDS_LOG_FORMAT);
    if (const auto digits = format.find("%d"); digits != std::string::npos)
        format.replace(digits, 2, "%ld");
    std::vector<char> buffer(text.size() + 64);
    const int length = std::snprintf(buffer.data(), buffer.size(), format.c_str(), date, clock, text.c_str(), code);
    if (length <= 0)
        return {};
    return std::string(buffer.data(), std::min<std::size_t>(static_cast<std::size_t>(length), buffer.size() - 1));
}

bool HelperLog::admit(const Key &key, const std::string &text, long code, bool summed)
{
    const Clock::time_point now = now_();
    Repeated &repeats = repeats_[key];
    if (now - repeats.secondStart >= std::chrono::seconds(1)) {
        repeats.secondStart = now;
        repeats.entriesThisSecond = 0;
    }
    if (repeats.entriesThisSecond < kEntriesPerSecond) {
        ++repeats.entriesThisSecond;
        return true;
    }
    if (repeats.heldBack == 0) {
        repeats.firstHeldBack = now;
        repeats.code = 0;
    }
    ++repeats.heldBack;
    repeats.lastHeldBack = now;
    repeats.text = text;
    if (!summed)
        repeats.code = code;
    else if (__builtin_add_overflow(repeats.code, code, &repeats.code))
        repeats.code = code < 0 ? LONG_MIN : LONG_MAX;
    if (timerWindow_ != 0 && !timerSet_)
        timerSet_ = SetTimer(timerWindow_, kSummaryTimer, 1000, nullptr) != 0;
    return false;
}

void HelperLog::write(UINT messageId, short code)
{
    const std::string text = loadString(messageId);
    if (!admit({messageId, code, {}}, text, code))
        return;
    std::string lines = line(text, code);
    if (code != 0)
        lines += line(code > 0 ? loadString(static_cast<UINT>(code)) : std::string(), code);
    append(lines);
}

void HelperLog::note(UINT messageId, long value, const std::string &rawDetail, Repeats repeats)
{
    const std::string detail = kv::kernel::escapedControlBytes(rawDetail);
    const std::string text = loadString(messageId) + detail;
    const bool summed = repeats == Repeats::summed;
    if (!admit({messageId, summed ? 0 : value, detail}, text, value, summed))
        return;
    append(line(text, value));
}

bool HelperLog::writeSummaries()
{
    const Clock::time_point now = now_();
    bool waiting = false;
    const std::string format = loadString(IDS_SUMMARY_FORMAT);
    for (auto &[key, repeats] : repeats_) {
        if (repeats.heldBack == 0)
            continue;
        if (now - repeats.lastHeldBack < kQuietBeforeSummary && now - repeats.firstHeldBack < kLongestHoldBack) {
            waiting = true;
            continue;
        }
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - repeats.firstHeldBack).count();
        std::vector<char> text(repeats.text.size() + 64);
        std::snprintf(text.data(), text.size(), format.c_str(), repeats.text.c_str(), repeats.heldBack,
                      static_cast<unsigned long>(std::max<long long>(seconds, 1)));
        append(line(text.data(), repeats.code));
        repeats.heldBack = 0;
    }
    if (!waiting && timerSet_) {
        KillTimer(timerWindow_, kSummaryTimer);
        timerSet_ = false;
    }
    return waiting;
}

void HelperLog::append(const std::string &lines)
{
    const std::string fileName = loadString(IDS_LOG_FILE);
    if (fileName.empty() || lines.empty())
        return;
    // Opened for appending: every line lands at the end, even while another helper (one that
    // found the hub already served) writes to the same file.
    HFILE file = kv::kernel::openAppend(fileName.c_str());
    if (file == HFILE_ERROR) {
        health_.failed(fileName, errno);
        return;
    }
    const LONG size = _llseek(file, 0, FILE_END);
    if (size > 0 && static_cast<std::uint64_t>(size) + lines.size() > sizeLimit_) {
        _lclose(file);
        const std::string previous = fileName.substr(0, fileName.rfind('.')) + ".OLD";
        std::error_code error;
        std::filesystem::rename(fileName, previous, error);
        file = kv::kernel::openAppend(fileName.c_str());
        if (file == HFILE_ERROR) {
            health_.failed(fileName, errno);
            return;
        }
    }
    const UINT written = _lwrite(file, lines.data(), static_cast<UINT>(lines.size()));
    const int writeError = errno;
    _lclose(file);
    if (written != lines.size())
        health_.failed(fileName, writeError);
    else
        health_.succeeded(fileName);
}

void HelperLog::writeNote(const std::string &text)
{
    append(line(text, 0));
}

} // namespace kv::wsock
