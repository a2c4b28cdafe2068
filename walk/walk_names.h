// The names a walk writes its identifiers with when [Walk] Names=1: both names files, read at
// every OK of the setup dialog (never libsmi), so an import made meanwhile is seen.
#pragma once

namespace kv::mib {
class MibNames;
}

// Reads the names files when wanted, else forgets them.
void LoadWalkNames(bool wanted);
// The names of the walk under way, or null when its identifiers are written as numbers.
const kv::mib::MibNames *WalkNames();
