// Internal to the windowing layer: the resource tables of registered modules.
#pragma once

#include "platform/windows.h"

#include <QIcon>

#include <string>

namespace kv::user {

// Name or MAKEINTRESOURCE number, compared as resource names are: numbers by value, names
// without regard to case.
bool resourceNameMatches(LPCSTR wanted, LPCSTR candidate);
std::string resourceNameText(LPCSTR name);

const KvDialogTemplate *findDialogTemplate(HINSTANCE instance, LPCSTR name);
const KvMenuTemplate *findMenuTemplate(HINSTANCE instance, LPCSTR name);
std::string moduleName(HINSTANCE instance);

QIcon iconOf(HICON icon);

} // namespace kv::user
