// Reading and checking the fields of an automation request. Each reader throws RequestError
// with a text that names the field and what is wrong with it.
#pragma once

#include "platform/automation/requests.h"
#include "platform/windows.h"

#include <string>

namespace kv::automation {

int intField(const json &request, const char *name);
std::string stringField(const json &request, const char *name);
bool optionalBoolField(const json &request, const char *name, bool fallback);

// "hwnd": a window of this program.
HWND windowField(const json &request);
// "hwnd" naming a top-level window, dialog, message box or file dialog.
HWND topLevelField(const json &request);
// "id": a child control of the window.
HWND controlField(const json &request, HWND parent);

// The control's id, with the template's "no id" (-1, held as 0xFFFF in a 16-bit word) as -1.
int controlId(HWND control);

// The control's class as the channel names it: "Static", "Edit", "ComboBox", "ListBox" or
// "Button" whatever the case it was registered in; any other class by its own name.
std::string controlClass(HWND control);

} // namespace kv::automation
