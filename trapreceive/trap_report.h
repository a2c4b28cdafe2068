// The layout of one trap report as the log holds it, apart from the file it goes to, so that
// it can be checked byte by byte.
#pragma once

#include "trapreceive/trap_decoding.h"

#include "platform/windows.h"

#include <cstddef>

// The header a new trap log starts with.
constexpr char kTrapLogHeader[] = "KV_TRAPS Log\r\n";

// Lengths of the report's lines, CR LF included, the longest of each kind; together the longest
// report there can be.
namespace trap_report_lines {
constexpr std::size_t kBanner = 83;
constexpr std::size_t kDate = 48;
constexpr std::size_t kHeadings = 69;
constexpr std::size_t kRule = 65;
constexpr std::size_t kRequest = 44;
constexpr std::size_t kField = 78;
constexpr std::size_t kEnterpriseRest = 77; // also the rest of a long entity address
constexpr std::size_t kAdditionalHeadings = 44 + 44 + 27 + 29;
constexpr std::size_t kBinding = 78;
// A value of 254 characters takes its first line and four continuation lines, 56 each.
constexpr std::size_t kBindingLines = (kBindingValueSize - 1 + 55) / 56;
} // namespace trap_report_lines

constexpr std::size_t kLongestTrapReport =
    trap_report_lines::kBanner + trap_report_lines::kDate + trap_report_lines::kHeadings + trap_report_lines::kRule +
    trap_report_lines::kRequest + 6 * trap_report_lines::kField + 3 * trap_report_lines::kEnterpriseRest +
    trap_report_lines::kAdditionalHeadings +
    kMaxAdditionalBindings * trap_report_lines::kBindingLines * trap_report_lines::kBinding;

// The longest line, the banner, and its terminator.
constexpr int kReportLineSize = 84;

// Writes the report of the record, received at the given local time, from the start of the
// buffer (room for kLongestTrapReport bytes); its length. Nothing is terminated.
std::size_t ComposeTrapReport(const TrapRecord &record, const SYSTEMTIME &received, char *buffer);
