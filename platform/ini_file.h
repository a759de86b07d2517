#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Whether a text holds a line break, which no name or value of a settings file can keep.
bool HasLineBreak(std::string_view text);
// Whether a text reads back from a settings file as it was written: no line break, and no blank
// or tab at its start or end, which the reader takes off.
bool FitsIniValue(std::string_view text);

// A settings file with the rules of the Windows profile functions, held in memory and
// written back by UpdateFile():
// - section and key names compare case-insensitively (ASCII letters only);
// - "key=value": the key is the text before the first '=', the value the text after it,
//   both without surrounding blanks and tabs; quotes are not removed;
// - a section or key that occurs twice: the first one is used;
// - comments (';'), blank lines and other lines without '=' are kept as they are, but are
//   not keys; lines before the first section are kept but belong to no section;
// - new keys go after the last non-blank line of their section, new sections at the end;
//   a changed key keeps its place and the spelling of its name in the file.
// Text is UTF-8; each line that is not valid UTF-8 is read as Windows-1252 on its own, so that
// one such line (an old program's entry, a path of such bytes) leaves the UTF-8 of the others
// as it stands. The file is always written as UTF-8 with CR LF line ends. Not thread-safe.
class IniFile {
public:
    // Loads the file when it exists; a missing file reads as empty. Throws FileError when the
    // file exists but cannot be read, so that a later UpdateFile cannot overwrite it with
    // defaults.
    explicit IniFile(std::filesystem::path path);

    const std::filesystem::path& Path() const { return path_; }

    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    // Decimal with an optional sign, or hexadecimal written "$1F" or "0x1F"; blanks around
    // the number are allowed. Anything else, or a number outside int's range, gives
    // defaultValue.
    int ReadInteger(std::string_view section, std::string_view key, int defaultValue) const;
    // ReadInteger(...) != 0; text that is not an integer gives defaultValue.
    bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;
    // "." decimal separator and optional exponent, whatever the process locale; anything
    // else gives defaultValue.
    long double ReadFloat(std::string_view section, std::string_view key,
                          long double defaultValue) const;

    // Names must not be empty or contain line breaks; a key must not contain '=' and a
    // section not ']'; values must fit a line as FitsIniValue says, so that each reads back as
    // written. Throws std::invalid_argument otherwise, changing nothing.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int value);
    // Written "1" or "0".
    void WriteBool(std::string_view section, std::string_view key, bool value);
    // 15 significant digits, "." decimal separator (FloatToStr).
    void WriteFloat(std::string_view section, std::string_view key, long double value);

    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    // Removes every section of that name with all its lines.
    void EraseSection(std::string_view section);
    // Removes every line of that key in the first section of that name (the only one that
    // lookups see), so ValueExists is false afterwards.
    void DeleteKey(std::string_view section, std::string_view key);

    // Section names in file order, each name once (the spelling of its first occurrence).
    std::vector<std::string> ReadSections() const;
    // Key names of the section in file order, each once; empty when the section is missing.
    std::vector<std::string> ReadSection(std::string_view section) const;
    struct KeyValue {
        std::string key;
        std::string value;
    };
    // The section's keys as ReadSection gives them, each with the value ReadString reads for
    // it, in one pass over the section: for a section that lists entries (a history).
    std::vector<KeyValue> ReadSectionValues(std::string_view section) const;

    // The exact bytes UpdateFile() writes.
    std::string Text() const;
    // Writes Text() through a temporary file in the same folder and a rename, so a failure
    // leaves the old file intact. Throws FileError naming the path and the reason.
    void UpdateFile() const;

private:
    enum class LineKind { Other, Section, Key };
    struct Line {
        std::string text;  // the line as read or written, without its line end
        LineKind kind = LineKind::Other;
        std::string name;   // section or key name, trimmed
        std::string value;  // key value, trimmed
    };

    // Index of the first section header with this name, or npos.
    std::size_t FindSection(std::string_view section) const;
    // One past the last line of the section whose header is at headerIndex.
    std::size_t SectionEnd(std::size_t headerIndex) const;
    // Index of the first key line of that name in the section at headerIndex, or npos.
    std::size_t FindKey(std::size_t headerIndex, std::string_view key) const;

    std::filesystem::path path_;
    std::vector<Line> lines_;
};

}  // namespace platform
