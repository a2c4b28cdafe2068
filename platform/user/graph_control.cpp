// The "KvGraph" control: the panels and points a program gives it, kept for the last ten
// minutes, painted as one panel a variable (its name, a scale of its own and its line) with
// the panels that hold no number named below them.
//
// Painting costs what a point changes, not what the graph holds. The axes, grid and labels are
// drawn once into a picture of their own and each panel's line into another; a new point
// scrolls the lines by the pixel columns the newest time moved and draws only the new
// segment. Times fall into pixel columns counted from the graph's first entry, so a scroll moves every
// point by whole columns and the line stays exactly as a fresh drawing would have it; a
// column holds one point of the line (the last value in it), with a stroke from the column's
// lowest to its highest value when several fell into it. Everything is drawn again only when
// the layout changes: the size, a panel, a scale, or the time span (one, two, five or ten
// minutes).
#include "platform/user/controls.h"
#include "platform/user/graph_layout.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>

namespace kv::user {

namespace {

struct Panel {
    std::string name;
    WPARAM kind = GRP_VALUE;
    std::deque<kv::inspect::GraphEntry> entries; // oldest first
    std::size_t fresh = 0; // entries at the end not yet on the screen
};

struct GraphState : ControlState {
    std::vector<Panel> panels;
    bool hasEntries = false;
    DWORD newest = 0; // the right edge: the newest entry of any panel
    // Milliseconds from the first entry to the newest, counted on past the tick count's wrap:
    // pixel columns are counted from that first entry, the same in every drawing.
    std::int64_t newestOffset = 0;
};

GraphState *stateOf(HWND hwnd)
{
    Window *w = findWindow(hwnd);
    return w ? dynamic_cast<GraphState *>(w->state.get()) : nullptr;
}

// Tick counts wrap after 49 days: ages are taken as unsigned differences.
DWORD ageAt(DWORD newest, DWORD time) { return newest - time; }

void addEntry(GraphState &graph, Panel &panel, const kv::inspect::GraphEntry &entry)
{
    if (!graph.hasEntries) {
        graph.newest = entry.time;
        graph.newestOffset = 0;
    } else if (const std::int32_t ahead = static_cast<std::int32_t>(entry.time - graph.newest); ahead > 0) {
        graph.newest = entry.time;
        graph.newestOffset += ahead;
    }
    graph.hasEntries = true;
    panel.entries.push_back(entry);
    ++panel.fresh;
    for (Panel &p : graph.panels) {
        while (!p.entries.empty() && ageAt(graph.newest, p.entries.front().time) > kGraphSpanMs)
            p.entries.pop_front();
        p.fresh = std::min(p.fresh, p.entries.size());
    }
}

const kv::inspect::GraphEntry *latestOf(const Panel &panel)
{
    for (auto it = panel.entries.rbegin(); it != panel.entries.rend(); ++it)
        if (!it->gap)
            return &*it;
    return nullptr;
}

// What the layout needs of the graph as it is now.
GraphLayout layoutOf(const GraphState &graph, const QRect &area, const QFont &font)
{
    std::vector<GraphPanelSummary> summaries;
    DWORD oldestAge = 0;
    for (const Panel &panel : graph.panels) {
        GraphPanelSummary summary{.name = toQt(panel.name), .kind = panel.kind};
        for (const kv::inspect::GraphEntry &e : panel.entries) {
            if (e.gap)
                continue;
            summary.low = summary.hasValues ? std::min(summary.low, e.value) : e.value;
            summary.high = summary.hasValues ? std::max(summary.high, e.value) : e.value;
            summary.hasValues = true;
        }
        if (!panel.entries.empty())
            oldestAge = std::max(oldestAge, ageAt(graph.newest, panel.entries.front().time));
        summaries.push_back(std::move(summary));
    }
    return layoutGraph(summaries, area, font, oldestAge);
}

std::vector<GraphLabel> titleLabelsOf(const GraphState &graph, const GraphPlotLayout &plot, const QFont &font)
{
    const Panel &panel = graph.panels[plot.panel];
    const kv::inspect::GraphEntry *latest = latestOf(panel);
    const QString latestText = latest ? graphValueText(latest->value, plot.unit) : QString();
    return graphTitleLabels(plot, toQt(panel.name), latest ? &latestText : nullptr, font);
}

// ---- painting ------------------------------------------------------------------------------

const QColor kLineColors[] = {QColor(0, 0, 192), QColor(192, 0, 0), QColor(0, 128, 0), QColor(128, 0, 128),
                              QColor(160, 96, 0)};
const QColor kGridColor(220, 220, 220);
const QColor kMutedColor(64, 64, 64);
constexpr qreal kPenWidth = 1.5;
constexpr int kPad = 3; // room around a plot for the line's pen and dots

// One pixel column of a line.
struct Column {
    std::int64_t index; // counted from the graph's fixed instant
    double last;        // the point of the line
    double low;         // the column's lowest and highest value
    double high;
    bool startsRun;     // the line breaks before it
};

void paintLabels(QPainter &painter, const std::vector<GraphLabel> &labels, const QFont &font)
{
    const QFont bold = graphTitleFont(font);
    const QFontMetrics fm(font);
    const QFontMetrics boldFm(bold);
    for (const GraphLabel &label : labels) {
        const bool isTitle = label.role == GraphLabelRole::Title;
        painter.setFont(isTitle ? bold : font);
        painter.setPen(label.role == GraphLabelRole::Name ? kMutedColor : QColor(Qt::black));
        painter.drawText(label.rect.left(), label.rect.top() + (isTitle ? boldFm : fm).ascent(), label.text);
    }
}

class GraphWidget : public QWidget {
public:
    GraphWidget(HWND hwnd, QWidget *parent) : QWidget(parent), hwnd_(hwnd)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::NoFocus);
    }

    // The panels or points changed: the screen follows once the program's messages of this
    // turn are handled, so that a poll's points of every panel make one paint.
    void contentChanged()
    {
        if (refreshPending_)
            return;
        refreshPending_ = true;
        QTimer::singleShot(0, this, [this] { refresh(); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        GraphState *graph = stateOf(hwnd_);
        QPainter painter(this);
        if (!graph) {
            painter.fillRect(rect(), palette().color(QPalette::Base));
            return;
        }
        if (!drawn_ || backdrop_.size() != size() * devicePixelRatio())
            drawAll(*graph);
        painter.drawImage(0, 0, backdrop_);
        for (std::size_t i = 0; i < layout_.plots.size(); ++i)
            painter.drawImage(layout_.plots[i].plot.topLeft() - QPoint(kPad, kPad), lines_[i]);
        for (const GraphPlotLayout &plot : layout_.plots)
            paintLabels(painter, titleLabelsOf(*graph, plot, font()), font());
    }
    void resizeEvent(QResizeEvent *) override { drawn_ = false; }
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::FontChange)
            drawn_ = false;
        QWidget::changeEvent(event);
    }

private:
    int dpr() const { return std::max(1, static_cast<int>(std::lround(devicePixelRatio()))); }

    std::int64_t columnOf(const GraphState &graph, DWORD time) const
    {
        const std::int64_t offset = graph.newestOffset - static_cast<std::int64_t>(ageAt(graph.newest, time));
        return static_cast<std::int64_t>(std::floor(static_cast<double>(offset) / msPerColumn_));
    }
    int xOf(std::int64_t column, const QRect &plot) const
    {
        return plot.right() - static_cast<int>(newestColumn_ - column);
    }

    std::vector<Column> columnsOf(const GraphState &graph, const Panel &panel) const
    {
        std::vector<Column> columns;
        bool broken = true;
        for (const kv::inspect::GraphEntry &e : panel.entries) {
            if (e.gap) {
                broken = true;
                continue;
            }
            const std::int64_t index = columnOf(graph, e.time);
            if (!broken && !columns.empty() && columns.back().index == index) {
                Column &c = columns.back();
                c.last = e.value;
                c.low = std::min(c.low, e.value);
                c.high = std::max(c.high, e.value);
            } else {
                columns.push_back({.index = index, .last = e.value, .low = e.value, .high = e.value, .startsRun = broken});
            }
            broken = false;
        }
        return columns;
    }

    // Draws the line's columns from one to another (not included) into the panel's picture,
    // inside clip (in the picture's pixels): each run a polyline, a lone point a dot, then the
    // strokes of the columns that hold several values.
    void drawColumns(QImage &image, const GraphPlotLayout &plot, const std::vector<Column> &columns, std::size_t from,
                     std::size_t to, const QRect &clip, const QColor &color) const
    {
        QPainter p(&image);
        p.setClipRect(clip);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(color, kPenWidth));
        const QPoint origin = plot.plot.topLeft() - QPoint(kPad, kPad);
        auto pointOf = [&](const Column &c, double value) {
            return QPointF(xOf(c.index, plot.plot) - origin.x(), graphYOf(value, plot.scale, plot.plot) - origin.y());
        };
        std::vector<QPointF> run;
        std::size_t runFrom = from;
        auto flush = [&](std::size_t end) {
            if (run.size() == 1)
                p.drawEllipse(run.front(), kPenWidth, kPenWidth);
            else if (run.size() > 1)
                p.drawPolyline(run.data(), static_cast<int>(run.size()));
            for (std::size_t i = runFrom; i < end; ++i)
                if (columns[i].low < columns[i].high)
                    p.drawLine(pointOf(columns[i], columns[i].low), pointOf(columns[i], columns[i].high));
            run.clear();
            runFrom = end;
        };
        for (std::size_t i = from; i < to; ++i) {
            if (columns[i].startsRun && i > from)
                flush(i);
            run.push_back(pointOf(columns[i], columns[i].last));
        }
        flush(to);
    }

    QImage newLineImage(const GraphPlotLayout &plot) const
    {
        QImage image((plot.plot.size() + QSize(2 * kPad, 2 * kPad)) * dpr(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr());
        image.fill(Qt::transparent);
        return image;
    }

    static QColor colorOf(std::size_t plotIndex) { return kLineColors[plotIndex % std::size(kLineColors)]; }

    // The axes, grid and labels, and every line whole.
    void drawAll(GraphState &graph)
    {
        layout_ = layoutOf(graph, rect(), font());
        backdrop_ = QImage(size() * dpr(), QImage::Format_RGB32);
        backdrop_.setDevicePixelRatio(dpr());
        backdrop_.fill(palette().color(QPalette::Base));
        QPainter p(&backdrop_);
        for (const GraphPlotLayout &plot : layout_.plots) {
            p.setPen(kGridColor);
            for (DWORD age = 0; layout_.timeStep > 0 && age <= layout_.span; age += layout_.timeStep) {
                const int x = graphXOfAge(age, plot.plot, layout_.span);
                p.drawLine(x, plot.plot.top(), x, plot.plot.bottom());
            }
            for (int k = 0; k <= plot.scale.steps; ++k) {
                const int y = graphYOf(plot.scale.mark(k), plot.scale, plot.plot);
                p.drawLine(plot.plot.left(), y, plot.plot.right(), y);
            }
            p.setPen(Qt::gray);
            p.drawRect(plot.plot.adjusted(0, 0, -1, -1));
        }
        paintLabels(p, layout_.labels, font());
        p.end();

        const int width = layout_.plots.empty() ? 1 : layout_.plots.front().plot.width();
        msPerColumn_ = static_cast<double>(layout_.span) / std::max(1, width - 1);
        newestColumn_ = columnOf(graph, graph.newest);
        lines_.clear();
        for (std::size_t i = 0; i < layout_.plots.size(); ++i) {
            const GraphPlotLayout &plot = layout_.plots[i];
            lines_.push_back(newLineImage(plot));
            const QImage &image = lines_.back();
            const std::vector<Column> columns = columnsOf(graph, graph.panels[plot.panel]);
            drawColumns(lines_.back(), plot, columns, 0, columns.size(), QRect(QPoint(0, 0), image.size() / dpr()),
                        colorOf(i));
        }
        for (Panel &panel : graph.panels)
            panel.fresh = 0;
        drawn_ = true;
    }

    // Moves a line's picture left by whole columns; what comes in at the right is empty.
    void scrollLeft(QImage &image, int columns) const
    {
        const int pixels = columns * dpr();
        const int bytes = pixels * 4;
        const int rowBytes = image.width() * 4;
        for (int y = 0; y < image.height(); ++y) {
            uchar *row = image.scanLine(y);
            if (bytes < rowBytes)
                std::memmove(row, row + bytes, static_cast<std::size_t>(rowBytes - bytes));
            std::memset(row + std::max(0, rowBytes - bytes), 0, static_cast<std::size_t>(std::min(bytes, rowBytes)));
        }
    }

    // What this turn's points change: lines scrolled by the columns the newest time moved,
    // each new segment drawn, and the plots and title rows painted again; everything when
    // the layout is no longer the one drawn.
    void refresh()
    {
        refreshPending_ = false;
        GraphState *graph = stateOf(hwnd_);
        if (!graph || !drawn_ || !isVisible() || layoutOf(*graph, rect(), font()) != layout_) {
            drawn_ = false;
            update();
            return;
        }
        const std::int64_t newest = columnOf(*graph, graph->newest);
        const std::int64_t shift = newest - newestColumn_;
        if (shift < 0 || shift > width()) {
            drawn_ = false;
            update();
            return;
        }
        newestColumn_ = newest;
        QRegion changed;
        for (std::size_t i = 0; i < layout_.plots.size(); ++i) {
            const GraphPlotLayout &plot = layout_.plots[i];
            Panel &panel = graph->panels[plot.panel];
            QImage &image = lines_[i];
            const QRect whole(plot.plot.topLeft() - QPoint(kPad, kPad), image.size() / dpr());
            const std::vector<Column> columns = columnsOf(*graph, panel);
            if (shift > 0) {
                scrollLeft(image, static_cast<int>(shift));
                redrawHead(image, plot, columns, colorOf(i));
                changed += whole;
            }
            if (panel.fresh > 0) {
                changed += redrawTail(image, plot, *graph, panel, columns, colorOf(i)).translated(whole.topLeft());
                changed += plot.title;
            }
            panel.fresh = 0;
        }
        if (!changed.isEmpty())
            update(changed);
    }

    // Draws again the end of a line from the segment before its first new entry, inside the
    // picture's columns from there to the right edge; answers those columns (picture pixels).
    QRect redrawTail(QImage &image, const GraphPlotLayout &plot, const GraphState &graph, const Panel &panel,
                     const std::vector<Column> &columns, const QColor &color) const
    {
        const QSize size = image.size() / dpr();
        if (columns.empty())
            return {};
        std::int64_t firstFresh = std::numeric_limits<std::int64_t>::max();
        for (std::size_t i = panel.entries.size() - panel.fresh; i < panel.entries.size(); ++i)
            firstFresh = std::min(firstFresh, columnOf(graph, panel.entries[i].time));
        std::size_t changedAt = 0;
        while (changedAt < columns.size() && columns[changedAt].index < firstFresh)
            ++changedAt;
        // The segment into the first changed column changed with it.
        const std::size_t segmentFrom = changedAt > 0 ? changedAt - 1 : 0;
        const int origin = plot.plot.left() - kPad;
        const int clearLeft = std::max(0, xOf(columns[std::min(segmentFrom, columns.size() - 1)].index, plot.plot) - origin - kPad);
        // Every element that reaches into the cleared columns is drawn again, in the order a
        // whole drawing has them.
        std::size_t from = 0;
        while (from + 1 < columns.size() && xOf(columns[from + 1].index, plot.plot) - origin < clearLeft - 3 * kPad)
            ++from;
        const QRect cleared(clearLeft, 0, size.width() - clearLeft, size.height());
        {
            QPainter p(&image);
            p.setCompositionMode(QPainter::CompositionMode_Clear);
            p.fillRect(cleared, Qt::transparent);
        }
        drawColumns(image, plot, columns, from, columns.size(), cleared, color);
        return cleared;
    }

    // Draws again the start of a line after the oldest entries were dropped: the segments
    // from them are gone, the oldest entry kept begins the line.
    void redrawHead(QImage &image, const GraphPlotLayout &plot, const std::vector<Column> &columns,
                    const QColor &color) const
    {
        const QSize size = image.size() / dpr();
        const int origin = plot.plot.left() - kPad;
        const int clearRight = columns.empty() ? size.width() : xOf(columns.front().index, plot.plot) - origin + kPad + 1;
        const QRect cleared(0, 0, std::clamp(clearRight, 0, size.width()), size.height());
        {
            QPainter p(&image);
            p.setCompositionMode(QPainter::CompositionMode_Clear);
            p.fillRect(cleared, Qt::transparent);
        }
        std::size_t to = 0;
        while (to < columns.size() && xOf(columns[to].index, plot.plot) - origin <= clearRight + 3 * kPad)
            ++to;
        drawColumns(image, plot, columns, 0, std::min(columns.size(), to + 1), cleared, color);
    }

    HWND hwnd_;
    bool refreshPending_ = false;
    bool drawn_ = false; // the pictures below hold the graph as the layout was
    GraphLayout layout_;
    QImage backdrop_;
    std::vector<QImage> lines_; // one a plot, the plot and kPad around it
    double msPerColumn_ = 1;
    std::int64_t newestColumn_ = 0; // the column at the plots' right edge
};

GraphWidget *widgetOf(HWND hwnd)
{
    Window *w = findWindow(hwnd);
    return w ? dynamic_cast<GraphWidget *>(w->widget.data()) : nullptr;
}

const char *kindName(WPARAM kind)
{
    switch (kind) {
    case GRP_RATE: return "rate";
    case GRP_TEXT: return "text";
    case GRP_TIME: return "time";
    default: return "value";
    }
}

bool validKind(LPARAM kind) { return kind == GRP_VALUE || kind == GRP_RATE || kind == GRP_TEXT || kind == GRP_TIME; }

} // namespace

QWidget *createGraphControl(Window &window, QWidget *parent, const std::string &)
{
    window.state = std::make_unique<GraphState>();
    return new GraphWidget(window.handle, parent);
}

LRESULT graphWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    GraphState *graph = stateOf(hwnd);
    if (!graph)
        return 0;
    auto panel = [&]() -> Panel * {
        return wParam < graph->panels.size() ? &graph->panels[wParam] : nullptr;
    };
    auto changed = [&] {
        if (GraphWidget *widget = widgetOf(hwnd))
            widget->contentChanged();
        return TRUE;
    };
    switch (msg) {
    case GRM_RESETCONTENT:
        *graph = GraphState{};
        return changed();
    case GRM_ADDPANEL:
        if (!validKind(static_cast<LPARAM>(wParam)))
            return -1;
        graph->panels.push_back({.name = textArgument(lParam), .kind = wParam, .entries = {}});
        changed();
        return static_cast<LRESULT>(graph->panels.size() - 1);
    case GRM_SETPANELKIND:
        if (!panel() || !validKind(lParam))
            return FALSE;
        if (panel()->kind == static_cast<WPARAM>(lParam))
            return TRUE;
        panel()->kind = static_cast<WPARAM>(lParam);
        return changed();
    case GRM_ADDPOINT: {
        const auto *point = reinterpret_cast<const GRAPHPOINT *>(lParam);
        if (!panel() || !point || !std::isfinite(point->value))
            return FALSE;
        addEntry(*graph, *panel(), {.time = point->time, .gap = false, .value = point->value});
        return changed();
    }
    case GRM_ADDGAP:
        if (!panel())
            return FALSE;
        addEntry(*graph, *panel(), {.time = static_cast<DWORD>(lParam), .gap = true, .value = 0});
        return changed();
    case GRM_GETPANELCOUNT:
        return static_cast<LRESULT>(graph->panels.size());
    default:
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

} // namespace kv::user

namespace kv::inspect {

namespace {

GraphRect graphRectOf(const QRect &r)
{
    return {.x = r.x(), .y = r.y(), .w = r.width(), .h = r.height()};
}

} // namespace

std::vector<GraphPanel> graphPanels(HWND control)
{
    std::vector<GraphPanel> panels;
    const kv::user::GraphState *graph = kv::user::stateOf(control);
    if (!graph)
        return panels;
    for (const kv::user::Panel &p : graph->panels)
        panels.push_back({.name = p.name,
                          .kind = kv::user::kindName(p.kind),
                          .entries = std::vector<GraphEntry>(p.entries.begin(), p.entries.end()),
                          .plot = std::nullopt});
    if (const kv::user::GraphWidget *widget = kv::user::widgetOf(control))
        for (const kv::user::GraphPlotLayout &plot : kv::user::layoutOf(*graph, widget->rect(), widget->font()).plots)
            panels[plot.panel].plot = graphRectOf(plot.plot);
    return panels;
}

std::vector<GraphText> graphTexts(HWND control)
{
    std::vector<GraphText> texts;
    const kv::user::GraphState *graph = kv::user::stateOf(control);
    const kv::user::GraphWidget *widget = kv::user::widgetOf(control);
    if (!graph || !widget)
        return texts;
    const kv::user::GraphLayout layout = kv::user::layoutOf(*graph, widget->rect(), widget->font());
    std::vector<kv::user::GraphLabel> labels = layout.labels;
    for (const kv::user::GraphPlotLayout &plot : layout.plots)
        for (const kv::user::GraphLabel &label : kv::user::titleLabelsOf(*graph, plot, widget->font()))
            labels.push_back(label);
    for (const kv::user::GraphLabel &label : labels)
        texts.push_back({.rect = graphRectOf(label.rect),
                         .text = label.text.toStdString(),
                         .axis = label.role == kv::user::GraphLabelRole::Mark || label.role == kv::user::GraphLabelRole::Time});
    return texts;
}

} // namespace kv::inspect
