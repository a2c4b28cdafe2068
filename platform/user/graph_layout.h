// Where the graph control puts everything: the panels' title rows and plot rectangles, the
// marks of their value axes, the one time axis under the lowest plot and the names of the
// panels without a number. Every plot has the same left and right edge (the widest mark
// label of any panel decides the left one), and no text lies over another: marks too close
// together go unlabelled, time labels that would touch are left out, names are cut to fit.
#pragma once

#include "platform/windows.h"
#include "platform/user/graph_scale.h"

#include <QFont>
#include <QRect>
#include <QString>

#include <vector>

namespace kv::user {

// What the layout needs of a panel.
struct GraphPanelSummary {
    QString name;
    WPARAM kind = GRP_VALUE;
    bool hasValues = false; // low and high hold the panel's smallest and largest value
    double low = 0;
    double high = 0;
};

enum class GraphLabelRole {
    Mark,   // a value axis's mark
    Time,   // the time axis's
    Title,  // a plot's name, in bold
    Latest, // a plot's latest value
    Name,   // the name of a panel without a number, in grey
};

struct GraphLabel {
    QRect rect;
    QString text;
    GraphLabelRole role = GraphLabelRole::Mark;
    bool operator==(const GraphLabel &) const = default;
};

struct GraphPlotLayout {
    std::size_t panel = 0; // index of the panel among all panels
    QRect title;           // the row of the name and the latest value
    QRect plot;            // the line's area, inside the frame
    GraphScale scale;
    GraphUnit unit = GraphUnit::None;
    bool operator==(const GraphPlotLayout &) const = default;
};

struct GraphLayout {
    std::vector<GraphPlotLayout> plots; // empty when the control is too small for a scale
    std::vector<GraphLabel> labels;     // every text that does not change with each point
    DWORD span = 0;                     // the time the plots' width shows, in milliseconds
    DWORD timeStep = 0;                 // between two vertical grid lines, in milliseconds
    bool operator==(const GraphLayout &) const = default;
};

// The time the plots span, in milliseconds, for entries reaching back oldestAge before the
// newest: one, two, five or ten minutes, the shortest that shows them all. A span that moves
// only in these steps keeps the time axis and the line still between them.
DWORD graphSpanFor(DWORD oldestAge);

GraphUnit graphUnitOf(WPARAM kind);

GraphLayout layoutGraph(const std::vector<GraphPanelSummary> &panels, const QRect &area, const QFont &font,
                        DWORD oldestAge);

// The title row of a plot: the panel's name at the left (bold, cut to leave room) and the
// latest value at the right, when there is one.
std::vector<GraphLabel> graphTitleLabels(const GraphPlotLayout &plot, const QString &name, const QString *latest,
                                         const QFont &font);

// Where a value lies on a plot, and the x of a vertical grid line an age before the newest.
int graphYOf(double value, const GraphScale &scale, const QRect &plot);
int graphXOfAge(DWORD age, const QRect &plot, DWORD span);

// The bold font of the titles.
QFont graphTitleFont(const QFont &font);

} // namespace kv::user
