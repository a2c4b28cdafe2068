// The "KvGraph" control: the panels and points a program gives it, kept for the last ten
// minutes, painted as one panel a variable (its name, a scale of its own and its line) with
// the panels that hold no number named below them.
#include "platform/user/controls.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <deque>

namespace kv::user {

namespace {

struct Panel {
    std::string name;
    WPARAM kind = GRP_VALUE;
    std::deque<kv::inspect::GraphEntry> entries; // oldest first
};

struct GraphState : ControlState {
    std::vector<Panel> panels;
    bool hasEntries = false;
    DWORD newest = 0; // the right edge: the newest entry of any panel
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
    if (!graph.hasEntries || static_cast<std::int32_t>(entry.time - graph.newest) > 0)
        graph.newest = entry.time;
    graph.hasEntries = true;
    panel.entries.push_back(entry);
    for (Panel &p : graph.panels)
        while (!p.entries.empty() && ageAt(graph.newest, p.entries.front().time) > kGraphSpanMs)
            p.entries.pop_front();
}

// ---- painting ------------------------------------------------------------------------------

constexpr int kMargin = 6;
const QColor kLineColors[] = {QColor(0, 0, 192), QColor(192, 0, 0), QColor(0, 128, 0), QColor(128, 0, 128),
                              QColor(160, 96, 0)};
const QColor kGridColor(220, 220, 220);

// A scale from lo to hi in steps of 1, 2 or 5 times a power of ten, covering every value, with
// marks at lo + k * step for k from 0 to steps.
struct Scale {
    double lo = 0;
    double hi = 1;
    double step = 1;
    int steps = 1;
    double mark(int k) const { return lo + k * step; }
};

Scale scaleFor(double low, double high)
{
    // Values too close together for a step that doubles can tell apart count as one value.
    if (!(high - low > std::fabs(high) * 1e-9)) {
        const double pad = std::max(std::fabs(low) * 0.01, 1.0);
        low -= pad;
        high += pad;
    }
    const double raw = (high - low) / 4;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double n = raw / magnitude;
    const double step = (n <= 1 ? 1 : n <= 2 ? 2 : n <= 5 ? 5 : 10) * magnitude;
    const double lo = std::floor(low / step) * step;
    const int steps = std::clamp(static_cast<int>(std::ceil((high - lo) / step - 1e-9)), 1, 10);
    return {.lo = lo, .hi = lo + steps * step, .step = step, .steps = steps};
}

QString numberText(double value, double step)
{
    const int decimals = step >= 1 ? 0 : std::min(9, static_cast<int>(std::ceil(-std::log10(step))));
    if (std::fabs(value) < step / 2)
        value = 0; // no "-0"
    return QString::number(value, 'f', decimals);
}

QString latestText(double value)
{
    return std::fabs(value - std::round(value)) < 1e-9 && std::fabs(value) < 1e15 ? QString::number(value, 'f', 0)
                                                                                  : QString::number(value, 'g', 6);
}

// The time the panels span: since the oldest entry kept, at least a minute and at most the
// ten minutes the control keeps, so that a run just begun fills the width from the left.
constexpr DWORD kShortestSpanMs = 60000;

DWORD spanOf(const GraphState &graph)
{
    DWORD oldest = 0;
    for (const Panel &panel : graph.panels)
        if (!panel.entries.empty())
            oldest = std::max(oldest, ageAt(graph.newest, panel.entries.front().time));
    return std::clamp(oldest, kShortestSpanMs, kGraphSpanMs);
}

// The marks of the time axis: a step of whole seconds or minutes, at most six marks.
DWORD timeStepOf(DWORD span)
{
    for (DWORD step : {10000u, 15000u, 30000u, 60000u, 120000u})
        if (span / step <= 6)
            return step;
    return 120000u;
}

QString timeText(DWORD age)
{
    if (age == 0)
        return QStringLiteral("now");
    if (age % 60000 == 0)
        return QStringLiteral("-%1 min").arg(age / 60000);
    return QStringLiteral("-%1 s").arg(age / 1000);
}

class GraphPainter {
public:
    GraphPainter(QPainter &painter, const GraphState &graph, const QRect &area, const QFont &font)
        : p_(painter), graph_(graph), area_(area), font_(font), fm_(font), span_(spanOf(graph)),
          timeStep_(timeStepOf(span_))
    {
        p_.setFont(font);
    }

    void paint()
    {
        std::vector<const Panel *> plots;
        std::vector<const Panel *> named;
        for (const Panel &panel : graph_.panels)
            (panel.kind == GRP_TEXT ? named : plots).push_back(&panel);

        const int line = fm_.height();
        int bottom = area_.bottom() - kMargin;
        // Names without a line, from the bottom up.
        for (auto it = named.rbegin(); it != named.rend(); ++it) {
            p_.setPen(QColor(64, 64, 64));
            p_.drawText(area_.left() + kMargin, bottom - fm_.descent(), toQt((*it)->name) + QStringLiteral("  (not a number)"));
            bottom -= line + 2;
        }
        if (plots.empty())
            return;
        bottom -= line; // the time labels under the lowest panel
        const int top = area_.top() + kMargin;
        const int each = (bottom - top) / static_cast<int>(plots.size());
        if (each < 3 * line)
            return; // too small to draw a scale
        for (std::size_t i = 0; i < plots.size(); ++i) {
            const QRect panelRect(area_.left() + kMargin, top + static_cast<int>(i) * each,
                                  area_.width() - 2 * kMargin, each - 4);
            paintPanel(*plots[i], panelRect, kLineColors[i % std::size(kLineColors)], i + 1 == plots.size());
        }
    }

private:
    int xOf(DWORD time, const QRect &plot) const
    {
        const double age = static_cast<double>(ageAt(graph_.newest, time));
        return plot.right() - static_cast<int>(std::lround(age / span_ * plot.width()));
    }

    int xOfAge(DWORD age, const QRect &plot) const
    {
        return plot.right() - static_cast<int>(static_cast<std::int64_t>(plot.width()) * age / span_);
    }

    void paintPanel(const Panel &panel, const QRect &rect, const QColor &color, bool lowest)
    {
        const int line = fm_.height();
        bool any = false;
        double low = 0, high = 0, latest = 0;
        for (const kv::inspect::GraphEntry &e : panel.entries) {
            if (e.gap)
                continue;
            low = any ? std::min(low, e.value) : e.value;
            high = any ? std::max(high, e.value) : e.value;
            latest = e.value;
            any = true;
        }
        const Scale scale = scaleFor(low, high);

        // The name, and the latest value at the right; only the line has the panel's colour.
        p_.setPen(Qt::black);
        QFont bold = font_;
        bold.setBold(true);
        p_.setFont(bold);
        const QString title = toQt(panel.name) + (panel.kind == GRP_RATE ? QStringLiteral(" (per second)") : QString());
        p_.drawText(rect.left(), rect.top() + fm_.ascent(), title);
        p_.setFont(font_);
        if (any) {
            const QString value = latestText(latest) + (panel.kind == GRP_RATE ? QStringLiteral(" /s") : QString());
            p_.drawText(rect.right() - fm_.horizontalAdvance(value), rect.top() + fm_.ascent(), value);
        }

        // The scale's labels at the left, its lines across the plot.
        int labelWidth = 0;
        for (int k = 0; k <= scale.steps; ++k)
            labelWidth = std::max(labelWidth, fm_.horizontalAdvance(numberText(scale.mark(k), scale.step)));
        // Below the title, with room for half the top label above the plot.
        const int plotTop = rect.top() + line + line / 2 + 2;
        const QRect plot(rect.left() + labelWidth + 4, plotTop, rect.width() - labelWidth - 4,
                         rect.bottom() - line / 2 - plotTop);
        if (plot.height() < 4 || plot.width() < 4)
            return;
        auto yOf = [&](double v) {
            return plot.bottom() - static_cast<int>(std::lround((v - scale.lo) / (scale.hi - scale.lo) * plot.height()));
        };
        p_.setPen(kGridColor);
        for (DWORD age = 0; age <= span_; age += timeStep_) {
            const int x = xOfAge(age, plot);
            p_.drawLine(x, plot.top(), x, plot.bottom());
        }
        for (int k = 0; k <= scale.steps; ++k) {
            const double v = scale.mark(k);
            const int y = yOf(v);
            p_.setPen(kGridColor);
            p_.drawLine(plot.left(), y, plot.right(), y);
            p_.setPen(Qt::black);
            const QString label = numberText(v, scale.step);
            p_.drawText(plot.left() - 4 - fm_.horizontalAdvance(label), y + fm_.ascent() / 2 - 1, label);
        }
        p_.setPen(Qt::gray);
        p_.drawRect(plot.adjusted(0, 0, -1, -1));

        // The line, broken at every gap; a point alone is a dot.
        p_.save();
        p_.setClipRect(plot.adjusted(-2, -2, 2, 2));
        p_.setRenderHint(QPainter::Antialiasing);
        p_.setPen(QPen(color, 1.5));
        std::vector<QPointF> run;
        auto flush = [&] {
            if (run.size() == 1)
                p_.drawEllipse(run.front(), 1.5, 1.5);
            else if (run.size() > 1)
                p_.drawPolyline(run.data(), static_cast<int>(run.size()));
            run.clear();
        };
        for (const kv::inspect::GraphEntry &e : panel.entries) {
            if (e.gap)
                flush();
            else
                run.emplace_back(xOf(e.time, plot), yOf(e.value));
        }
        flush();
        p_.restore();

        if (lowest) {
            p_.setPen(Qt::black);
            for (DWORD age = 0; age <= span_; age += timeStep_) {
                const QString label = timeText(age);
                const int x = xOfAge(age, plot);
                const int width = fm_.horizontalAdvance(label);
                const int left = std::clamp(x - width / 2, plot.left() - labelWidth, area_.right() - kMargin - width);
                p_.drawText(left, plot.bottom() + 2 + fm_.ascent(), label);
            }
        }
    }

    QPainter &p_;
    const GraphState &graph_;
    QRect area_;
    QFont font_;
    QFontMetrics fm_;
    DWORD span_;
    DWORD timeStep_;
};

class GraphWidget : public QWidget {
public:
    GraphWidget(HWND hwnd, QWidget *parent) : QWidget(parent), hwnd_(hwnd)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Base));
        if (const GraphState *graph = stateOf(hwnd_))
            GraphPainter(painter, *graph, rect(), font()).paint();
    }

private:
    HWND hwnd_;
};

const char *kindName(WPARAM kind)
{
    switch (kind) {
    case GRP_RATE: return "rate";
    case GRP_TEXT: return "text";
    default: return "value";
    }
}

bool validKind(LPARAM kind) { return kind == GRP_VALUE || kind == GRP_RATE || kind == GRP_TEXT; }

} // namespace

QWidget *createGraphControl(Window &window, QWidget *parent, const std::string &)
{
    window.state = std::make_unique<GraphState>();
    return new GraphWidget(window.handle, parent);
}

LRESULT graphWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    GraphState *graph = stateOf(hwnd);
    Window *w = findWindow(hwnd);
    if (!graph || !w)
        return 0;
    auto panel = [&]() -> Panel * {
        return wParam < graph->panels.size() ? &graph->panels[wParam] : nullptr;
    };
    auto changed = [&] {
        if (w->widget)
            w->widget->update();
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

std::vector<GraphPanel> graphPanels(HWND control)
{
    std::vector<GraphPanel> panels;
    if (const kv::user::GraphState *graph = kv::user::stateOf(control))
        for (const kv::user::Panel &p : graph->panels)
            panels.push_back({.name = p.name,
                              .kind = kv::user::kindName(p.kind),
                              .entries = std::vector<GraphEntry>(p.entries.begin(), p.entries.end())});
    return panels;
}

} // namespace kv::inspect
