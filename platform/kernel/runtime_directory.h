// How the user's private runtime folder is chosen, apart from the process's environment so
// that every way of choosing can be tried against folders of a test's own.
#pragma once

#include <optional>
#include <string>

namespace kv::kernel {

// Where the folder may be: $XDG_RUNTIME_DIR, the shared temporary folder (/tmp) and the
// user's cache folder ($XDG_CACHE_HOME, else ~/.cache); an empty place is not there.
struct RuntimePlaces {
    std::string runtimeBase;
    std::string temporaryBase;
    std::string cacheBase;
};

struct RuntimeChoice {
    std::optional<std::string> directory;
    // What the user is told on standard error (once a process): why the cache folder is used,
    // or why there is no folder at all. Empty when the usual folder is used.
    std::string notice;
};

// The longest folder path that leaves room for the kit's socket names in it ("/hub"), within
// the 108 bytes of a local socket's address.
constexpr std::size_t kLongestRuntimeDirectory = 100;

// $XDG_RUNTIME_DIR/kv_wsnmp when $XDG_RUNTIME_DIR is set. Else <temporary>/kv_wsnmp-<uid>,
// unless what is there is not this user's own private folder: a folder in /tmp can be made
// first by any local user, and one that is not ours is left alone; then
// <cache>/kv_wsnmp, the same for every program of the user. A folder is created with mode
// 0700 when missing and used only when it is a directory of this user closed to others and
// its path is short enough for a socket.
RuntimeChoice chooseRuntimeDirectory(const RuntimePlaces &places);

} // namespace kv::kernel
