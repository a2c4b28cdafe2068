// The walk's names, held for the walk under way.
#include "walk/walk_names.h"

#include "mib/names/mib_names.h"

#include <optional>

namespace {

std::optional<kv::mib::MibNames> gNames;

} // namespace

void LoadWalkNames(bool wanted)
{
    if (wanted)
        gNames = kv::mib::MibNames::load();
    else
        gNames.reset();
}

const kv::mib::MibNames *WalkNames()
{
    return gNames ? &*gNames : nullptr;
}
