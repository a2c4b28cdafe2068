// The KV_UTIL module's resources (string table, About box template), registered on first use.
#pragma once

#include "platform/windows.h"

namespace kv::util {

HINSTANCE moduleInstance();

inline constexpr char kAboutBoxName[] = "AboutBox";

} // namespace kv::util
