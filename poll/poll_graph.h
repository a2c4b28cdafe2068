// The live graph in the poll tool's main window: a graph control filling the client area,
// one panel a chosen row, fed with each accepted reply while polling runs.
#pragma once

#include "common/request_handles.h"
#include "platform/windows.h"
#include "poll/graph_steps.h"

// Id of the graph control among the main window's children.
constexpr int IDC_GRAPH = 200;

struct PollGraphState {
    HWND control = 0;
    // The rows of the run the panels show, panel i being chosen row i.
    DWORD rows = 0;
    // Rows polling sysUpTime, and its last value in each: a value below it means the agent
    // started again, and no counter rate spans that.
    bool uptimeRow[kRequestRowCount] = {};
    bool uptimeHeld[kRequestRowCount] = {};
    smiUINT32 uptime[kRequestRowCount] = {};
    // Each row's last counter reading, and whether the row has drawn a number yet (a row that
    // never has is only named).
    CounterReading readings[kRequestRowCount] = {};
    bool numbered[kRequestRowCount] = {};
};

// WM_CREATE of the main window: the graph control, as large as the client area.
void CreatePollGraph(HWND mainWindow, HINSTANCE instance);
// WM_SIZE: the graph follows the client area.
void SizePollGraph(int width, int height);
// Start: clears the graph and gives it one panel a chosen row, named by its variable.
void BeginPollGraph();
// An accepted reply's values of the chosen rows (count of them read), arrived at the tick count.
void DrawPollReply(const smiVALUE *values, DWORD count, DWORD arrival);
