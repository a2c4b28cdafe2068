// The graph control's layout: title rows, plots, value and time axes and the names of panels
// without a number, placed so that the plots line up and no text covers another.
#include "platform/user/graph_layout.h"

#include <QFontMetrics>

#include <algorithm>
#include <cmath>

namespace kv::user {

namespace {

constexpr int kMargin = 6;
constexpr int kLabelGap = 4;  // between a mark's label and the plot
constexpr int kPanelGap = 4;  // between two panels
constexpr int kTimeLabelGap = 8; // at least this much between two time labels
constexpr DWORD kSpans[] = {60000, 120000, 300000, 600000};
constexpr DWORD kTimeSteps[] = {10000, 15000, 30000, 60000, 120000, 300000, 600000};
constexpr int kMostTimeMarks = 6;

QString ageText(DWORD age)
{
    if (age == 0)
        return QStringLiteral("now");
    if (age % 60000 == 0)
        return QStringLiteral("-%1 min").arg(age / 60000);
    return QStringLiteral("-%1 s").arg(age / 1000);
}

// The vertical grid's step: the shortest with at most six marks whose labels have room.
DWORD timeStepFor(DWORD span, int plotWidth, const QFontMetrics &fm)
{
    for (DWORD step : kTimeSteps) {
        if (span / step > kMostTimeMarks)
            continue;
        int widest = 0;
        for (DWORD age = 0; age <= span; age += step)
            widest = std::max(widest, fm.horizontalAdvance(ageText(age)));
        if (static_cast<std::int64_t>(plotWidth) * step / span >= widest + kTimeLabelGap)
            return step;
    }
    return span;
}

// Every how many marks of a scale carry a label, so that labels a line high do not touch.
int labelEvery(const GraphScale &scale, int plotHeight, int line)
{
    const double between = static_cast<double>(plotHeight) / scale.steps;
    return std::max(1, static_cast<int>(std::ceil((line + 1) / std::max(between, 1e-9))));
}

} // namespace

int graphYOf(double value, const GraphScale &scale, const QRect &plot)
{
    return plot.bottom() -
           static_cast<int>(std::lround((value - scale.lo) / (scale.hi - scale.lo) * (plot.height() - 1)));
}

int graphXOfAge(DWORD age, const QRect &plot, DWORD span)
{
    return plot.right() - static_cast<int>(static_cast<std::int64_t>(plot.width() - 1) * age / span);
}

DWORD graphSpanFor(DWORD oldestAge)
{
    for (DWORD span : kSpans)
        if (oldestAge <= span)
            return span;
    return kSpans[std::size(kSpans) - 1];
}

GraphUnit graphUnitOf(WPARAM kind)
{
    switch (kind) {
    case GRP_RATE: return GraphUnit::PerSecond;
    case GRP_TIME: return GraphUnit::Seconds;
    default: return GraphUnit::None;
    }
}

QFont graphTitleFont(const QFont &font)
{
    QFont bold = font;
    bold.setBold(true);
    return bold;
}

GraphLayout layoutGraph(const std::vector<GraphPanelSummary> &panels, const QRect &area, const QFont &font,
                        DWORD oldestAge)
{
    const QFontMetrics fm(font);
    const QFontMetrics titleFm(graphTitleFont(font));
    const int line = fm.height();
    const int width = area.width() - 2 * kMargin;
    GraphLayout layout;
    layout.span = graphSpanFor(oldestAge);
    if (width < 8)
        return layout;

    // The names of the panels without a number, from the bottom up.
    int bottom = area.bottom() - kMargin;
    std::vector<std::size_t> plotted;
    for (std::size_t i = 0; i < panels.size(); ++i)
        if (panels[i].kind != GRP_TEXT)
            plotted.push_back(i);
    for (std::size_t i = panels.size(); i-- > 0;) {
        if (panels[i].kind != GRP_TEXT)
            continue;
        const QString text = fm.elidedText(panels[i].name + QStringLiteral("  (not a number)"), Qt::ElideRight, width);
        layout.labels.push_back({.rect = QRect(area.left() + kMargin, bottom - line + 1, fm.horizontalAdvance(text), line),
                                 .text = text, .role = GraphLabelRole::Name});
        bottom -= line + 2;
    }
    if (plotted.empty())
        return layout;

    // The time labels under the lowest plot, then the plots in equal shares of what is left.
    const int timeRowTop = bottom - line + 1;
    const int top = area.top() + kMargin;
    const int each = (timeRowTop - top) / static_cast<int>(plotted.size());
    const int titleHeight = titleFm.height();
    if (each < titleHeight + 3 * line)
        return layout; // too small to draw a scale

    struct Pending {
        GraphPlotLayout plot;
        std::vector<GraphLabel> marks; // x and width still to be placed
    };
    std::vector<Pending> pending;
    int labelWidth = 0;
    for (std::size_t n = 0; n < plotted.size(); ++n) {
        const GraphPanelSummary &panel = panels[plotted[n]];
        const int panelTop = top + static_cast<int>(n) * each;
        const int panelBottom = panelTop + each - kPanelGap - 1;
        // Room for half a mark label above the plot (below the title) and below it.
        const int plotTop = panelTop + titleHeight + line / 2 + 2;
        const int plotBottom = panelBottom - line / 2;
        Pending p;
        p.plot.panel = plotted[n];
        p.plot.title = QRect(area.left() + kMargin, panelTop, width, titleHeight);
        p.plot.unit = graphUnitOf(panel.kind);
        p.plot.scale = panel.hasValues ? graphScaleFor(panel.low, panel.high, p.plot.unit)
                                       : graphScaleFor(0, 0, p.plot.unit);
        p.plot.plot = QRect(0, plotTop, 0, plotBottom - plotTop + 1);
        const int every = labelEvery(p.plot.scale, p.plot.plot.height(), line);
        for (int k = 0; k <= p.plot.scale.steps; k += every) {
            const QString text = graphMarkText(p.plot.scale.mark(k), p.plot.scale, p.plot.unit);
            const int y = graphYOf(p.plot.scale.mark(k), p.plot.scale, p.plot.plot);
            labelWidth = std::max(labelWidth, fm.horizontalAdvance(text));
            p.marks.push_back({.rect = QRect(0, y - line / 2, fm.horizontalAdvance(text), line), .text = text,
                               .role = GraphLabelRole::Mark});
        }
        pending.push_back(std::move(p));
    }

    // One left and right edge for every plot: the widest label of any panel decides.
    const int plotLeft = area.left() + kMargin + labelWidth + kLabelGap;
    const int plotRight = area.right() - kMargin;
    if (plotRight - plotLeft < 16)
        return layout;
    for (Pending &p : pending) {
        p.plot.plot.setLeft(plotLeft);
        p.plot.plot.setRight(plotRight);
        for (GraphLabel &mark : p.marks) {
            mark.rect.moveLeft(plotLeft - kLabelGap - mark.rect.width());
            layout.labels.push_back(mark);
        }
        layout.plots.push_back(p.plot);
    }

    // The time axis: from the right ("now") to the left, a label that would touch the one
    // placed before it is left out.
    const QRect &lowest = layout.plots.back().plot;
    layout.timeStep = timeStepFor(layout.span, lowest.width(), fm);
    int leftmost = area.right() + 1;
    for (DWORD age = 0; age <= layout.span; age += layout.timeStep) {
        const QString text = ageText(age);
        const int textWidth = fm.horizontalAdvance(text);
        const int left = std::clamp(graphXOfAge(age, lowest, layout.span) - textWidth / 2, area.left() + kMargin,
                                    area.right() - kMargin - textWidth + 1);
        if (left + textWidth + kTimeLabelGap / 2 > leftmost)
            continue;
        layout.labels.push_back({.rect = QRect(left, timeRowTop, textWidth, line), .text = text, .role = GraphLabelRole::Time});
        leftmost = left;
    }
    return layout;
}

std::vector<GraphLabel> graphTitleLabels(const GraphPlotLayout &plot, const QString &name, const QString *latest,
                                         const QFont &font)
{
    const QFontMetrics fm(font);
    const QFontMetrics titleFm(graphTitleFont(font));
    std::vector<GraphLabel> labels;
    int room = plot.title.width();
    if (latest) {
        const int width = fm.horizontalAdvance(*latest);
        labels.push_back({.rect = QRect(plot.title.right() - width + 1, plot.title.top(), width, plot.title.height()),
                          .text = *latest, .role = GraphLabelRole::Latest});
        room -= width + fm.horizontalAdvance(QStringLiteral("  "));
    }
    const QString title = name + (plot.unit == GraphUnit::PerSecond ? QStringLiteral(" (per second)") : QString());
    const QString shown = titleFm.elidedText(title, Qt::ElideRight, std::max(room, 0));
    if (!shown.isEmpty())
        labels.insert(labels.begin(), {.rect = QRect(plot.title.left(), plot.title.top(), titleFm.horizontalAdvance(shown),
                                                     plot.title.height()),
                                       .text = shown, .role = GraphLabelRole::Title});
    return labels;
}

} // namespace kv::user
