// The graph control, class "KvGraph": panels stacked top to bottom, each a variable's name
// with a line of its values over the last ten minutes on a scale of its own, or only the name
// for a variable that has no number. A program fills it with messages, as it fills a list box;
// the control keeps the points, drops those older than ten minutes and paints itself.
// Included through platform/windows.h.
#pragma once

constexpr LPCSTR kGraphClassName = "KvGraph";

// How much time the control keeps, in milliseconds: entries older than ten minutes before the
// newest entry of any panel are dropped. The newest entry is the right edge; the plots span
// one, two, five or ten minutes, the shortest that shows the oldest entry kept.
constexpr DWORD kGraphSpanMs = 600000;

// Panel kinds (GRM_ADDPANEL's wParam, GRM_SETPANELKIND's lParam).
constexpr WPARAM GRP_VALUE = 0; // the values themselves
constexpr WPARAM GRP_RATE = 1;  // a rate per second, "/s" on its axis and value
constexpr WPARAM GRP_TEXT = 2;  // no number: the name alone, without a line
constexpr WPARAM GRP_TIME = 3;  // a duration in seconds (TimeTicks / 100), drawn as days, hours, minutes, seconds

// One point of a line: when it came (GetTickCount) and its value.
struct GRAPHPOINT {
    DWORD time;
    double value;
};

// Messages of the graph control.
constexpr UINT GRM_RESETCONTENT = WM_USER + 0; // removes every panel and point
constexpr UINT GRM_ADDPANEL = WM_USER + 1;     // wParam kind, lParam name: the new panel's index
constexpr UINT GRM_SETPANELKIND = WM_USER + 2; // wParam panel, lParam kind: TRUE, or FALSE for no such panel
constexpr UINT GRM_ADDPOINT = WM_USER + 3;     // wParam panel, lParam const GRAPHPOINT *: TRUE or FALSE
constexpr UINT GRM_ADDGAP = WM_USER + 4;       // wParam panel, lParam the time: the line breaks there
constexpr UINT GRM_GETPANELCOUNT = WM_USER + 5;
