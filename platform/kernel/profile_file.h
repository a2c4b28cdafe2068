// The text of one private-profile file as lines, with the lookups and edits that the profile
// calls make. Every line keeps its own text and line ending, so that an edit rewrites only the
// lines it touches.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::kernel {

class ProfileFile {
public:
    // Parses the file's bytes; a missing or unreadable file is an empty profile.
    static ProfileFile load(const std::string &path);
    static ProfileFile parse(std::string_view contents);
    std::string text() const;

    // The value of the first entry of the key in a section of that name, if any.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    // Key names of the section in file order, each name once (first spelling kept).
    std::vector<std::string> keys(std::string_view section) const;
    // Section names in file order, each name once.
    std::vector<std::string> sections() const;

    void setValue(std::string_view section, std::string_view key, std::string_view value);
    void removeKey(std::string_view section, std::string_view key);
    void removeSection(std::string_view section);

private:
    struct Line {
        std::string text;   // without its line ending
        std::string ending; // "\r\n", "\n", or for the last line "\r" or "" (none)
        // The last line of a file without a full line ending: a line written after it gives
        // it one.
        bool isOpen() const { return ending.empty() || ending == "\r"; }
        // Gives an open line the file's line ending; a text that itself ends in a carriage
        // return needs CR LF, or that CR would read as part of the ending.
        void close(const std::string &fileEnding)
        {
            if (isOpen())
                ending = !text.empty() && text.back() == '\r' ? "\r\n" : fileEnding;
        }
    };
    enum class Kind { Other, Section, Entry };
    struct Parsed {
        Kind kind = Kind::Other;
        std::string name;  // section name or key
        std::string value; // entry value
    };
    static Parsed classify(const std::string &text);
    // Index of the section header that each line belongs to (-1 before the first header).
    std::vector<int> owners() const;
    // Whether each line is a header of, or lies in, a section of that name.
    std::vector<bool> linesInSection(std::string_view section) const;
    std::string newLineEnding() const;

    std::vector<Line> lines_;
};

} // namespace kv::kernel
