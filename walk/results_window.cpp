// The walk tool's main window beyond the frame: the results window (a read-only multi-line
// edit filling the client area) and the status line (a small edit at the top left), Snapshot
// and "Save as...".
//
// The edit control keeps its text in storage of its own, as large as the text needs, so no
// separate block is made for it: the whole results text always fits.
#include "walk/walk_tool.h"

#include "common/tool_frame.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace {

constexpr DWORD kResultsWindowStyle = WS_CHILD | WS_BORDER | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY;
constexpr DWORD kStatusLineStyle = WS_CHILD | WS_BORDER;

void showSaveError(LPCSTR what)
{
    const std::string text = std::string(what) + " " + gWalk.saveFileName;
    MessageBox(gFrame.mainWindow, text.c_str(), "Save Error", MB_OK | MB_ICONEXCLAMATION);
}

// A name ending in ".csv", in any case, is saved as CSV.
bool namesCsvFile(const std::string &name)
{
    constexpr std::string_view kCsvExtension = ".csv";
    return name.size() >= kCsvExtension.size() &&
           std::equal(kCsvExtension.begin(), kCsvExtension.end(), name.end() - kCsvExtension.size(),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

// Writes the results into the chosen file: the collected bytes exactly as collected, or their
// CSV form. A file that cannot be created or written is named in a box.
void writeResults()
{
    // Owner-only as the trap log is, an existing file chosen through the overwrite prompt
    // included (one that cannot be made so is refused).
    const HFILE file = kv::kernel::createPrivateFile(gWalk.saveFileName);
    if (file == HFILE_ERROR) {
        showSaveError("Cannot create");
        return;
    }
    const std::string csv = namesCsvFile(gWalk.saveFileName) ? ResultsAsCsv() : std::string();
    const std::string &text = csv.empty() ? gWalk.results : csv;
    const LONG length = static_cast<LONG>(text.size());
    const bool written = length == 0 || _hwrite(file, text.data(), length) == length;
    const bool closed = _lclose(file) != HFILE_ERROR;
    if (!written || !closed)
        showSaveError("Cannot write");
}

} // namespace

bool CreateResultsWindows(HWND mainWindow)
{
    RECT client;
    GetClientRect(mainWindow, &client);
    gWalk.resultsWindow = CreateWindow("Edit", nullptr, kResultsWindowStyle, 0, 0, client.right, client.bottom,
                                       mainWindow, static_cast<HMENU>(kResultsWindowId), gFrame.instance, nullptr);
    if (gWalk.resultsWindow == 0) {
        MessageBox(GetFocus(), "FAILURE", "CreateWindow", MB_OK);
        return false;
    }
    SendMessage(gWalk.resultsWindow, EM_LIMITTEXT, 0, 0);

    gWalk.results.reserve(kResultsReserve);

    gWalk.statusLine = CreateWindow("Edit", nullptr, kStatusLineStyle, 0, 0, kStatusLineWidth, kStatusLineHeight,
                                    mainWindow, static_cast<HMENU>(kStatusLineId), gFrame.instance, nullptr);
    if (gWalk.statusLine == 0) {
        MessageBox(GetFocus(), "FAILURE", "CreateWindow", MB_OK);
        return false;
    }
    return true;
}

void SizeResultsWindow(int width, int height)
{
    // The status line keeps its place and size.
    MoveWindow(gWalk.resultsWindow, 0, 0, width, height, TRUE);
}

void HideResultsWindows()
{
    SetWindowText(gWalk.resultsWindow, "");
    ShowWindow(gWalk.resultsWindow, SW_HIDE);
    SetWindowText(gWalk.statusLine, "");
    ShowWindow(gWalk.statusLine, SW_HIDE);
}

void ShowStatusLine()
{
    ShowWindow(gWalk.statusLine, SW_RESTORE);
}

void ShowStatusText(LPCSTR text)
{
    SetWindowText(gWalk.statusLine, text);
}

void SetPendingStatus(LONG requestCount)
{
    wsprintf(gWalk.statusText, "RequestID = %ld", static_cast<long>(requestCount));
    gWalk.statusPending = true;
}

void ShowPendingStatus()
{
    if (!gWalk.statusPending)
        return;
    gWalk.statusPending = false;
    ShowStatusText(gWalk.statusText);
}

void Snapshot()
{
    if (gWalk.results.empty()) {
        MessageBeep(0);
        MessageBox(gFrame.mainWindow, "No data in buffer", "Snapshot Error", MB_OK);
        return;
    }
    SetWindowText(gWalk.resultsWindow, gWalk.results.c_str());
    ShowWindow(gWalk.statusLine, SW_HIDE);
    ShowWindow(gWalk.resultsWindow, SW_RESTORE);
}

void SaveResults()
{
    static const char filter[] = "Kovrane Log\0*.log\0CSV files\0*.csv\0";
    OPENFILENAME ofn{};
    ofn.lStructSize = 72;
    ofn.hwndOwner = gFrame.mainWindow;
    ofn.lpstrFilter = filter;
    gWalk.saveFileName[0] = '\0';
    ofn.lpstrFile = gWalk.saveFileName;
    ofn.nMaxFile = kSaveFileNameSize;
    ofn.lpstrDefExt = "log";
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_SHOWHELP;
    if (!GetSaveFileName(&ofn))
        return;
    // The results are shown also when they could not be saved: they are still in memory and
    // can be saved again.
    writeResults();
    Snapshot();
}
