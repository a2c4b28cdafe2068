// The collected result text: lines appended as the walk accepts bindings, emptied at every OK,
// and its CSV form for "Save as...".
#include "walk/walk_tool.h"

#include "common/csv_line.h"
#include "walk/result_line.h"
#include "walk/walk_names.h"

#include <algorithm>

void AppendResultLine(const smiOID &name, const smiVALUE &value)
{
    const std::size_t start = gWalk.results.size();
    gWalk.results.resize(start + kResultLineSize + 1);
    const int length = FormResultLine(gWalk.results.data() + start, name, value, WalkNames());
    gWalk.results.resize(start + static_cast<std::size_t>(length));
    gWalk.lineStarts.push_back(start);
}

void ClearResults()
{
    gWalk.results.clear();
    gWalk.lineStarts.clear();
}

std::string ResultsAsCsv()
{
    std::string csv;
    csv.reserve(gWalk.results.size() + gWalk.results.size() / 8);
    for (std::size_t i = 0; i < gWalk.lineStarts.size(); ++i) {
        const std::size_t start = gWalk.lineStarts[i];
        const std::size_t end = (i + 1 < gWalk.lineStarts.size() ? gWalk.lineStarts[i + 1] : gWalk.results.size()) - 2;
        const std::string_view line(gWalk.results.data() + start, end - start);
        // The identifier has no "=" of its own; the value may.
        const std::size_t equals = std::min(line.find('='), line.size());
        const std::string fields[] = {std::string(line.substr(0, equals)),
                                      std::string(line.substr(std::min(equals + 1, line.size())))};
        csv += CsvLine(fields);
    }
    return csv;
}
