#include "platform/kernel/profile_file.h"

#include "platform/windows.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include <unordered_set>

namespace kv::kernel {

namespace {

std::string_view trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool isBlank(const std::string &text) { return trimmed(text).empty(); }

std::string folded(std::string_view text)
{
    std::string lower(text);
    for (char &c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Names in the order first met, each once without regard to case (first spelling kept). A set
// of the folded names makes each check constant time, so a section of many thousand keys lists
// in one pass.
class FirstSpellings {
public:
    void add(std::string name)
    {
        if (seen_.insert(folded(name)).second)
            names_.push_back(std::move(name));
    }
    std::vector<std::string> take() { return std::move(names_); }

private:
    std::unordered_set<std::string> seen_;
    std::vector<std::string> names_;
};

} // namespace

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

ProfileFile ProfileFile::load(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::ostringstream contents;
    contents << in.rdbuf();
    return parse(contents.str());
}

ProfileFile ProfileFile::parse(std::string_view contents)
{
    ProfileFile file;
    while (!contents.empty()) {
        const std::size_t end = contents.find('\n');
        std::string_view text = contents.substr(0, end);
        Line line;
        if (end == std::string_view::npos) {
            contents = {};
            // A carriage return that ends the file ends its last line: it is no part of the
            // line's value, and writing after that line makes it a full line ending.
            if (!text.empty() && text.back() == '\r') {
                text.remove_suffix(1);
                line.ending = "\r";
            }
        } else {
            contents.remove_prefix(end + 1);
            line.ending = "\n";
            if (!text.empty() && text.back() == '\r') {
                text.remove_suffix(1);
                line.ending = "\r\n";
            }
        }
        line.text = text;
        file.lines_.push_back(std::move(line));
    }
    return file;
}

std::string ProfileFile::text() const
{
    std::string out;
    for (const Line &line : lines_)
        out += line.text + line.ending;
    return out;
}

// A header is a line whose first non-blank character is '['; its name runs to the ']' (or
// the line's end), blanks around it dropped. A line whose first non-blank character is ';'
// is a comment. Any other line with '=' is an entry: the key is the text before the first '='
// and the value everything after it, each without the blanks and tabs around it (so
// "sysName = 1.3.6.1.2.1.1.5.0,ds" reads as the entry would without them).
ProfileFile::Parsed ProfileFile::classify(const std::string &text)
{
    const std::string_view line = trimmed(text);
    Parsed parsed;
    if (line.empty() || line.front() == ';')
        return parsed;
    if (line.front() == '[') {
        parsed.kind = Kind::Section;
        const std::string_view inside = line.substr(1);
        parsed.name = trimmed(inside.substr(0, inside.find(']')));
        return parsed;
    }
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos)
        return parsed;
    parsed.kind = Kind::Entry;
    parsed.name = trimmed(std::string_view(text).substr(0, equals));
    parsed.value = trimmed(std::string_view(text).substr(equals + 1));
    return parsed;
}

std::vector<int> ProfileFile::owners() const
{
    std::vector<int> owner(lines_.size(), -1);
    int current = -1;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (classify(lines_[i].text).kind == Kind::Section)
            current = static_cast<int>(i);
        owner[i] = current;
    }
    return owner;
}

std::vector<bool> ProfileFile::linesInSection(std::string_view section) const
{
    std::vector<bool> inSection(lines_.size(), false);
    bool current = false;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Parsed parsed = classify(lines_[i].text);
        if (parsed.kind == Kind::Section)
            current = equalsIgnoringCase(parsed.name, section);
        inSection[i] = current;
    }
    return inSection;
}

std::string ProfileFile::newLineEnding() const
{
    for (const Line &line : lines_)
        if (!line.isOpen())
            return line.ending;
    return "\n";
}

std::optional<std::string> ProfileFile::value(std::string_view section, std::string_view key) const
{
    bool inSection = false;
    for (const Line &line : lines_) {
        const Parsed parsed = classify(line.text);
        if (parsed.kind == Kind::Section)
            inSection = equalsIgnoringCase(parsed.name, section);
        else if (inSection && parsed.kind == Kind::Entry && equalsIgnoringCase(parsed.name, key))
            return parsed.value;
    }
    return std::nullopt;
}

std::vector<std::string> ProfileFile::keys(std::string_view section) const
{
    FirstSpellings names;
    bool inSection = false;
    for (const Line &line : lines_) {
        Parsed parsed = classify(line.text);
        if (parsed.kind == Kind::Section)
            inSection = equalsIgnoringCase(parsed.name, section);
        else if (inSection && parsed.kind == Kind::Entry)
            names.add(std::move(parsed.name));
    }
    return names.take();
}

std::vector<std::string> ProfileFile::sections() const
{
    FirstSpellings names;
    for (const Line &line : lines_) {
        Parsed parsed = classify(line.text);
        if (parsed.kind == Kind::Section)
            names.add(std::move(parsed.name));
    }
    return names.take();
}

// Replaces the value of the key's first entry, keeping the line's key spelling; otherwise adds
// the entry after the last non-blank line of the first section of that name, or appends a new
// section (after a blank line) at the end of the file.
void ProfileFile::setValue(std::string_view section, std::string_view key, std::string_view value)
{
    const std::vector<int> owner = owners();
    int firstHeader = -1;
    int insertAfter = -1;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Parsed parsed = classify(lines_[i].text);
        if (parsed.kind == Kind::Section) {
            if (firstHeader < 0 && equalsIgnoringCase(parsed.name, section))
                insertAfter = firstHeader = static_cast<int>(i);
            continue;
        }
        if (owner[i] < 0 || !equalsIgnoringCase(classify(lines_[owner[i]].text).name, section))
            continue;
        if (parsed.kind == Kind::Entry && equalsIgnoringCase(parsed.name, key)) {
            Line &line = lines_[i];
            line.text = line.text.substr(0, line.text.find('=') + 1) + std::string(value);
            return;
        }
        if (owner[i] == firstHeader && !isBlank(lines_[i].text))
            insertAfter = static_cast<int>(i);
    }

    const std::string ending = newLineEnding();
    const Line entry{std::string(key) + "=" + std::string(value), ending};
    if (firstHeader >= 0) {
        Line &previous = lines_[insertAfter];
        previous.close(ending);
        lines_.insert(lines_.begin() + insertAfter + 1, entry);
        return;
    }
    if (!lines_.empty()) {
        lines_.back().close(ending);
        if (!isBlank(lines_.back().text))
            lines_.push_back({"", ending});
    }
    lines_.push_back({"[" + std::string(section) + "]", ending});
    lines_.push_back(entry);
}

void ProfileFile::removeKey(std::string_view section, std::string_view key)
{
    const std::vector<bool> inSection = linesInSection(section);
    std::vector<Line> kept;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Parsed parsed = classify(lines_[i].text);
        if (!(inSection[i] && parsed.kind == Kind::Entry && equalsIgnoringCase(parsed.name, key)))
            kept.push_back(std::move(lines_[i]));
    }
    lines_ = std::move(kept);
}

void ProfileFile::removeSection(std::string_view section)
{
    const std::vector<bool> inSection = linesInSection(section);
    std::vector<Line> kept;
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (!inSection[i])
            kept.push_back(std::move(lines_[i]));
    lines_ = std::move(kept);
}

} // namespace kv::kernel
