// Checks the end-to-end tests make of what a program shows: a dialog laid out as its template,
// and a screenshot written for a reader to look at.
#pragma once

#include "tests/client/kv_driver.h"

#include <filesystem>
#include <functional>
#include <span>
#include <string>

namespace kvtest {

// Where a dialog template puts a control, in dialog units (x, y, width, height).
struct TemplateControl {
    int id; // -1: a label, found by its text
    const char *text;
    int x, y, w, h; // h 0: a combo box, whose template height is its dropped-down height
};

// Expects the dialog's children in template order (which is the order of the children), each
// with the template's id (a label with its text) at the template's place and size. Dialog units
// become pixels by the place of the Cancel button (id 2), which the template must hold.
// eachControl adds the test's own expectations for every child.
void expectLaidOutAsTemplate(Program &program, int dialog, std::span<const TemplateControl> layout,
                             const std::function<void(const json &control, const TemplateControl &placed)> &eachControl);

// Expects no two of the dialog's children to overlap.
void expectNoOverlap(Program &program, int dialog);

// Writes a PNG of the window as build/screenshots/<name> and expects a real image there.
void expectScreenshot(Program &program, int hwnd, const std::string &name);

} // namespace kvtest
