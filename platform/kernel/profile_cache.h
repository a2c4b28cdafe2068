// Profile files as the read calls see them: each file is found, read and parsed once and kept
// for as long as it and the folder it lies in stay as they were, so a program that reads the
// local database at every trap or request checks two file states instead, and still sees a
// change at its very next read.
#pragma once

#include "platform/kernel/profile_file.h"

#include <optional>
#include <string>
#include <string_view>

namespace kv::kernel {

// The file as it stands now (a missing file is an empty profile).
ProfileFile cachedProfile(const std::string &fileName);
// The value of the first entry of the key in the section, as cachedProfile(fileName) has it.
std::optional<std::string> cachedProfileValue(const std::string &fileName, std::string_view section,
                                              std::string_view key);
// Forgets every file read (after this process wrote one).
void forgetCachedProfiles();

} // namespace kv::kernel
