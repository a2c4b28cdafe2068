// The median of a benchmark's runs, which every benchmark prints beside its peer's.
#pragma once

#include <algorithm>
#include <vector>

namespace kv::bench {

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace kv::bench
