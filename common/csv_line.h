// One line of a CSV file as spreadsheets read it: fields separated by commas, a field that
// holds a comma, a double quote, CR or LF enclosed in double quotes with each quote doubled,
// and the line ended by CR LF.
#pragma once

#include <span>
#include <string>

std::string CsvField(const std::string &text);
std::string CsvLine(std::span<const std::string> fields);
