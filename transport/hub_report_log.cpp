#include "transport/hub_report_log.h"

#include "transport/resources.h"

#include <algorithm>
#include <iterator>

namespace kv::wsock {

namespace {

smiUINT32 droppedTotal(const KvHubReport &report)
{
    return report.badTraps + report.unroutedReplies + report.refusedSends + report.badFrames +
           report.refusedConnections + report.droppedReplies + report.droppedNotifications + report.lostTraps +
           report.unclaimedTraps + report.partialFrames + report.unansweredInforms;
}

} // namespace

HubReportLog::HubReportLog(HelperLog &log, HelperLog::Now now) : log_(log), now_(std::move(now)) {}

void HubReportLog::take(const KvHubReport &report)
{
    const smiUINT32 recorded = std::min<smiUINT32>(report.cutOffs, std::size(report.cutOff));
    for (smiUINT32 i = 0; i < recorded; ++i)
        log_.note(IDS_HUB_BACKLOG_CUT, static_cast<long>(report.cutOff[i].backlog),
                  ": process " + std::to_string(report.cutOff[i].process));
    if (report.cutOffs > recorded)
        log_.note(IDS_HUB_BACKLOG_CUT, 0, ": " + std::to_string(report.cutOffs - recorded) + " more programs");
    const smiUINT32 named = std::min<smiUINT32>(report.unresolvedNames, std::size(report.unresolvedName));
    for (smiUINT32 i = 0; i < named; ++i)
        log_.note(IDS_HOST_NAME_UNRESOLVED, 0, ": " + std::string(report.unresolvedName[i]));
    if (report.unresolvedNames > named)
        log_.note(IDS_HOST_NAME_UNRESOLVED, 0, ": " + std::to_string(report.unresolvedNames - named) + " more names");
    if (report.idleClosed > 0)
        log_.note(IDS_HUB_IDLE_CLOSED, static_cast<long>(report.idleClosed));
    if (report.refusedVersions > 0)
        log_.note(IDS_HUB_OTHER_VERSION, static_cast<long>(report.refusedVersions));
    if (report.descriptorCloses > 0)
        log_.note(IDS_HUB_NO_DESCRIPTORS_CLOSED, static_cast<long>(report.descriptorCloses));
    if (report.listenPauses > 0)
        log_.note(IDS_HUB_NO_DESCRIPTORS_PAUSED, static_cast<long>(report.listenPauses));

    v3Dropped_.addFrom(report);
    if (droppedTotal(report) == 0)
        return;
    const auto now = now_();
    if (!summaryWaiting()) {
        firstDrop_ = now;
        due_ = now + kGatherTime;
        if (summarised_)
            due_ = std::max(due_, lastSummary_ + kSummaryPeriod);
        armTimer(now);
    }
    dropped_.badTraps += report.badTraps;
    dropped_.unroutedReplies += report.unroutedReplies;
    dropped_.refusedSends += report.refusedSends;
    dropped_.badFrames += report.badFrames;
    dropped_.refusedConnections += report.refusedConnections;
    dropped_.droppedReplies += report.droppedReplies;
    dropped_.droppedNotifications += report.droppedNotifications;
    dropped_.lostTraps += report.lostTraps;
    dropped_.unclaimedTraps += report.unclaimedTraps;
    dropped_.partialFrames += report.partialFrames;
    dropped_.unansweredInforms += report.unansweredInforms;
}

void HubReportLog::armTimer(HelperLog::Clock::time_point now)
{
    if (timerWindow_ == 0)
        return;
    // Rounding down to whole milliseconds can make the timer early, which writeDueSummary() makes
    // good. The clamp turns a wait of 0 into 1.
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(due_ - now).count();
    timerSet_ =
        SetTimer(timerWindow_, kSummaryTimer, static_cast<UINT>(std::clamp<long long>(wait, 1, 60000)), nullptr) != 0;
}

bool HubReportLog::summaryWaiting() const
{
    return droppedTotal(dropped_) > 0;
}

void HubReportLog::writeDueSummary()
{
    // A tick already queued when the timer was stopped finds nothing waiting and ends here.
    if (!summaryWaiting())
        return;
    const auto now = now_();
    // A timer may come a little early; it is then set again for what is left.
    if (now < due_) {
        armTimer(now);
        return;
    }
    // SetTimer repeats until it is killed.
    if (timerSet_) {
        KillTimer(timerWindow_, kSummaryTimer);
        timerSet_ = false;
    }
    writeSummary(now);
}

void HubReportLog::writeSummary(HelperLog::Clock::time_point now)
{
    std::string detail;
    const auto part = [&detail](smiUINT32 count, const char *what) {
        if (count == 0)
            return;
        detail += detail.empty() ? ": " : ", ";
        detail += std::to_string(count) + " " + what;
    };
    part(dropped_.badTraps, "at the trap port that are no trap");
    part(dropped_.unroutedReplies, "at the request port that answer no program");
    part(dropped_.refusedSends, "sends refused");
    part(dropped_.badFrames, "malformed frames");
    part(dropped_.refusedConnections, "connections refused");
    part(dropped_.droppedReplies, "replies that programs dropped");
    part(dropped_.droppedNotifications, "notifications that programs dropped");
    part(dropped_.lostTraps, "traps for programs that fell behind");
    part(dropped_.unclaimedTraps, "traps for programs cut off that did not come back");
    part(dropped_.partialFrames, "frames left unfinished");
    part(dropped_.unansweredInforms, "informs and SNMPv3 discovery requests not answered (over the answer limit)");
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - firstDrop_).count();
    detail += " in the last " + std::to_string(std::max<long long>(seconds, 1)) + " s";
    log_.note(IDS_HUB_DROPPED, static_cast<long>(droppedTotal(dropped_)), detail);
    for (const kv::winsnmp::V3Drop &drop : v3Dropped_.kinds())
        log_.note(IDS_V3_NOTIFICATION_DROPPED, static_cast<long>(drop.count), kv::winsnmp::v3DropDetail(drop));
    if (v3Dropped_.leftOut() > 0)
        log_.note(IDS_V3_NOTIFICATION_DROPPED, static_cast<long>(v3Dropped_.leftOut()),
                  ": of more causes and users than one summary lists");
    v3Dropped_.clear();
    dropped_ = KvHubReport{};
    lastSummary_ = now;
    summarised_ = true;
}

} // namespace kv::wsock
