// Checks the end-to-end tests make of what a program shows.
#include "tests/client/dialog_checks.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kvtest {

// Compares what a running program reports about a dialog's children with expected geometry, and
// keeps a picture of a window. The checks read the controls once through the automation channel
// and then work on that snapshot. A fatal failure here returns only from the helper, so the
// calling test carries on.
void expectLaidOutAsTemplate(Program &program, int dialog, std::span<const TemplateControl> layout,
                             const std::function<void(const json &control, const TemplateControl &placed)> &eachControl)
{
    const json controls = program.controls(dialog);
    ASSERT_EQ(controls.size(), layout.size());
    const auto cancelPlaced =
        std::find_if(layout.begin(), layout.end(), [](const TemplateControl &t) { return t.id == 2; });
    ASSERT_NE(cancelPlaced, layout.end()) << "the template has no Cancel button";
    auto cancel = program.control(dialog, 2);
    ASSERT_TRUE(cancel);
    // With Cancel at 100 units and 175 pixels, sx is 1.75, and a control at 40 units is expected
    // near pixel 70. The template must not place Cancel at x or y 0.
    const double sx = (*cancel)["x"].get<double>() / cancelPlaced->x;
    const double sy = (*cancel)["y"].get<double>() / cancelPlaced->y;
    ASSERT_GT(sx, 1.0);
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const json &c = controls[i];
        const TemplateControl &t = layout[i];
        SCOPED_TRACE(std::string(t.text) + " " + std::to_string(t.id));
        if (t.id != -1) {
            EXPECT_EQ(c["id"], t.id);
        } else {
            EXPECT_EQ(c["text"], t.text);
        }
        EXPECT_NEAR(c["x"].get<double>(), t.x * sx, 2);
        EXPECT_NEAR(c["y"].get<double>(), t.y * sy, 2);
        EXPECT_NEAR(c["w"].get<double>(), t.w * sx, 2);
        if (t.h != 0) {
            EXPECT_NEAR(c["h"].get<double>(), t.h * sy, 2);
        }
        eachControl(c, t);
    }
}

// Each pair is tested once. Edges that touch count as apart: a control at x 10 with width 50 ends
// at 60, and a neighbour may start at 60.
void expectNoOverlap(Program &program, int dialog)
{
    const json controls = program.controls(dialog);
    for (std::size_t i = 0; i < controls.size(); ++i)
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            const json &a = controls[i], &b = controls[j];
            const bool apart = a["x"].get<int>() + a["w"].get<int>() <= b["x"].get<int>() ||
                               b["x"].get<int>() + b["w"].get<int>() <= a["x"].get<int>() ||
                               a["y"].get<int>() + a["h"].get<int>() <= b["y"].get<int>() ||
                               b["y"].get<int>() + b["h"].get<int>() <= a["y"].get<int>();
            EXPECT_TRUE(apart) << a.dump() << " overlaps " << b.dump();
        }
}

void expectScreenshot(Program &program, int hwnd, const std::string &name)
{
    const std::filesystem::path shots = std::filesystem::path(KV_BIN_DIR).parent_path() / "screenshots";
    std::filesystem::create_directories(shots);
    const std::filesystem::path png = shots / name;
    // Without this, an image from an earlier run could satisfy the size check below.
    std::filesystem::remove(png);
    program.act({{"op", "screenshot"}, {"hwnd", hwnd}, {"path", png.string()}});
    EXPECT_GT(std::filesystem::file_size(png), 1000u) << png;
}

} // namespace kvtest
