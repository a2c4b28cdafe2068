// The hub's report in the helper's log: each program cut off for its backlog, each host name a
// program's send could not resolve, and the count of
// connections closed for sending nothing, at once; what was dropped (by kind) summed in one line
// at most once a minute while drops happen, with a line of its own for each cause and user of
// the SNMPv3 notifications dropped (the latest engine and sender in it). The first summary of a spell of drops waits a
// second, so that it counts the burst that began it rather than its first datagram.
#pragma once

#include "common/winsnmp.h"
#include "platform/winsnmp/v3_drops.h"
#include "transport/helper_log.h"

namespace kv::wsock {

class HubReportLog {
public:
    static constexpr auto kSummaryPeriod = std::chrono::seconds(60);
    static constexpr auto kGatherTime = std::chrono::seconds(1);
    static constexpr UINT kSummaryTimer = 2; // the helper window's timer for the drop summary

    explicit HubReportLog(HelperLog &log, HelperLog::Now now = HelperLog::Clock::now);

    // While a drop summary waits for its minute, this window's timer kSummaryTimer calls
    // writeDueSummary.
    void setTimerWindow(HWND window) { timerWindow_ = window; }

    void take(const KvHubReport &report);
    // Writes the drop summary when one waits and its time has come.
    void writeDueSummary();
    bool summaryWaiting() const;

private:
    void writeSummary(HelperLog::Clock::time_point now);
    // Sets (or sets again) the window's timer for the summary's due time.
    void armTimer(HelperLog::Clock::time_point now);

    HelperLog &log_;
    HelperLog::Now now_;
    KvHubReport dropped_{}; // the drop counts not yet in a summary
    kv::winsnmp::V3DropTable v3Dropped_;
    HelperLog::Clock::time_point firstDrop_{};
    HelperLog::Clock::time_point due_{};
    HelperLog::Clock::time_point lastSummary_{};
    bool summarised_ = false; // a summary has been written (lastSummary_ holds when)
    HWND timerWindow_ = 0;
    bool timerSet_ = false;
};

} // namespace kv::wsock
