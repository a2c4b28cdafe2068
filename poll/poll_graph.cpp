// Feeding the graph: panels made at Start, and for every accepted reply each row's point,
// rate or break, as graph_steps decides it.
#include "poll/poll_tool.h"

#include <algorithm>
#include <iterator>

namespace {

// sysUpTime.0: a value below the last one says the agent started again.
constexpr smiUINT32 kSysUpTime[] = {1, 3, 6, 1, 2, 1, 1, 3, 0};

bool isSysUpTime(const smiOID &oid)
{
    return oid.ptr && oid.len == std::size(kSysUpTime) && std::equal(oid.ptr, oid.ptr + oid.len, kSysUpTime);
}

PollGraphState &graph()
{
    return gPoll.graph;
}

// Whether a polled sysUpTime went back in this reply; remembers its values for the next one.
bool agentRestarted(const smiVALUE *values, DWORD rows)
{
    bool restarted = false;
    for (DWORD i = 0; i < rows; ++i) {
        if (!graph().uptimeRow[i] || values[i].syntax != SNMP_SYNTAX_TIMETICKS)
            continue;
        if (graph().uptimeHeld[i] && values[i].value.uNumber < graph().uptime[i])
            restarted = true;
        graph().uptime[i] = values[i].value.uNumber;
        graph().uptimeHeld[i] = true;
    }
    return restarted;
}

} // namespace

void CreatePollGraph(HWND mainWindow, HINSTANCE instance)
{
    RECT client;
    GetClientRect(mainWindow, &client);
    graph().control = CreateWindow(kGraphClassName, "", WS_CHILD | WS_VISIBLE, 0, 0, client.right, client.bottom,
                                   mainWindow, static_cast<HMENU>(IDC_GRAPH), instance, nullptr);
}

void SizePollGraph(int width, int height)
{
    if (graph().control != 0)
        MoveWindow(graph().control, 0, 0, width, height, TRUE);
}

void BeginPollGraph()
{
    const HWND control = graph().control;
    graph() = PollGraphState{};
    graph().control = control;
    graph().rows = gPoll.rows.count;
    SendMessage(control, GRM_RESETCONTENT, 0, 0);
    for (DWORD i = 0; i < gPoll.rows.count; ++i) {
        SendMessage(control, GRM_ADDPANEL, GRP_VALUE, reinterpret_cast<LPARAM>(gPoll.rows.name[i]));
        graph().uptimeRow[i] = i < gPoll.request.oidCount && isSysUpTime(gPoll.request.oids[i]);
    }
}

void DrawPollReply(const smiVALUE *values, DWORD count, DWORD arrival)
{
    const DWORD rows = std::min(count, graph().rows);
    const bool restarted = agentRestarted(values, rows);
    for (DWORD i = 0; i < rows; ++i) {
        const GraphStep step = NextGraphStep(graph().readings[i], values[i], arrival, restarted);
        switch (step.kind) {
        case GraphStepKind::Point: {
            SendMessage(graph().control, GRM_SETPANELKIND, i, step.rate ? GRP_RATE : step.duration ? GRP_TIME : GRP_VALUE);
            graph().numbered[i] = true;
            const GRAPHPOINT point = {.time = arrival, .value = step.value};
            SendMessage(graph().control, GRM_ADDPOINT, i, reinterpret_cast<LPARAM>(&point));
            break;
        }
        case GraphStepKind::Gap:
            SendMessage(graph().control, GRM_SETPANELKIND, i, GRP_RATE);
            graph().numbered[i] = true;
            SendMessage(graph().control, GRM_ADDGAP, i, static_cast<LPARAM>(arrival));
            break;
        case GraphStepKind::NotNumber:
            // A row that had numbers keeps its line, broken here; one that never had is named.
            if (graph().numbered[i])
                SendMessage(graph().control, GRM_ADDGAP, i, static_cast<LPARAM>(arrival));
            else
                SendMessage(graph().control, GRM_SETPANELKIND, i, GRP_TEXT);
            break;
        case GraphStepKind::Nothing:
            break;
        }
    }
}
