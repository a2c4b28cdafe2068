// Quoting and joining the fields of a CSV line.
#include "common/csv_line.h"

std::string CsvField(const std::string &text)
{
    // A field with none of these characters goes out as it is, so an empty one leaves nothing
    // between its commas.
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        // Doubles an inner quote: a"b becomes "a""b".
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string CsvLine(std::span<const std::string> fields)
{
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += ',';
        line += CsvField(fields[i]);
    }
    // Added even when there are no fields.
    line += "\r\n";
    return line;
}
