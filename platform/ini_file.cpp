/*
 * Keeps an INI file in memory as a list of lines, each with its full text and, for headers and
 * keys, the parsed name and value. The constructor fills the list; lookups go through FindSection
 * and then FindKey, ignoring case and taking the first match. Writes change or insert single
 * lines, so comments, blank lines and unparsed text keep their order. Nothing reaches the disk
 * until UpdateFile writes Text(). An index from a Find method holds only until lines are next
 * inserted or erased.
 */
#include "platform/ini_file.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "platform/ascii_text.h"
#include "platform/errors.h"
#include "platform/number_text.h"
#include "platform/text_encoding.h"

namespace platform {

namespace {

// The "not found" result of the Find methods, which callers must test before they use it as an
// index.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The result is a view into text, so it must not outlive it. Blanks and tabs alone give an empty
// view.
std::string_view Trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Whole text as an int: optional sign, then decimal digits or "$"/"0x" hexadecimal.
bool ParseProfileInteger(std::string_view text, int& out) {
    text = Trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // A lone "0x" fails the length test below and stays decimal, so its 'x' is refused as a digit;
    // a lone "$" leaves nothing and is refused as empty.
    int base = 10;
    if (!text.empty() && text.front() == '$') {
        base = 16;
        text.remove_prefix(1);
    } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return false;
    // One past INT_MAX, so that INT_MIN itself is accepted.
    constexpr std::int64_t kLimit = static_cast<std::int64_t>(INT_MAX) + 1;
    std::int64_t magnitude = 0;
    for (const char c : text) {
        const int digit = HexDigit(c);
        // Letters come back as 10 to 15, so the base test is what refuses them in a decimal
        // number.
        if (digit < 0 || digit >= base) return false;
        magnitude = magnitude * base + digit;
        // Tested after each digit, so the 64-bit magnitude cannot overflow however long the text
        // is.
        if (magnitude > kLimit) return false;
    }
    // "-2147483648" reaches the limit and is accepted; the same digits without the minus are one
    // too many for an int.
    if (!negative && magnitude == kLimit) return false;
    out = static_cast<int>(negative ? -magnitude : magnitude);
    return true;
}

// Rejects names and values that would read back as something else.
void CheckWrite(std::string_view section, std::string_view key, std::string_view value) {
    // Reading ends the name at the first ']', so a section "a]b" would come back as "a".
    if (section.empty() || HasLineBreak(section) || section.find(']') != section.npos)
        throw std::invalid_argument("invalid INI section name '" + std::string(section) +
                                    "': it must not be empty or contain ']' or a line break");
    // Reading splits at the first '=', so key "a=b" with value 1 would come back as key "a" with
    // value "b=1". A leading ';' would turn the line into a comment.
    if (key.empty() || HasLineBreak(key) || key.find('=') != key.npos || key.front() == '[' ||
        key.front() == ';')
        throw std::invalid_argument("invalid INI key name '" + std::string(key) +
                                    "': it must not be empty, contain '=' or a line break, "
                                    "or start with '[' or ';'");
    if (HasLineBreak(value))
        throw std::invalid_argument("invalid INI value for key '" + std::string(key) +
                                    "': it must not contain a line break");
    if (!FitsIniValue(value))
        throw std::invalid_argument("invalid INI value '" + std::string(value) + "' for key '" +
                                    std::string(key) +
                                    "': it must not start or end with a blank or tab, which "
                                    "would not be read back");
}

}  // namespace

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != text.npos; }

bool FitsIniValue(std::string_view text) {
    // Trim removes characters from the ends alone, so an equal size means there was nothing to
    // remove. An empty text fits.
    return !HasLineBreak(text) && Trim(text).size() == text.size();
}

IniFile::IniFile(std::filesystem::path path) : path_(std::move(path)) {
    std::error_code error;
    const bool present = std::filesystem::exists(path_, error);
    if (error) throw FileError("read", path_, ErrorReason(error));
    // A missing file is no error: the object starts without lines and can still be filled and
    // written.
    if (!present) return;
    const std::string bytes = ReadFileBytes(path_);
    const std::string_view text = WithoutByteOrderMarks(bytes);

    bool inSection = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // A last line without a line feed is still read; a line feed at the very end adds no empty
        // line after it.
        if (end == std::string::npos) end = text.size();
        std::string_view raw(text.data() + start, end - start);
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        start = end + 1;

        Line line;
        line.text = DecodeFileText(raw);
        // trimmed points into line.text, so the name and value are copied out before the line is
        // moved into the list.
        const std::string_view trimmed = Trim(line.text);
        const std::size_t close = trimmed.find(']');
        if (!trimmed.empty() && trimmed.front() == '[' && close != trimmed.npos) {
            // Text after the ']' is no part of the name but stays in line.text, so it is written
            // back.
            line.kind = LineKind::Section;
            line.name = std::string(Trim(trimmed.substr(1, close - 1)));
            inSection = true;
        } else if (inSection && !trimmed.empty() && trimmed.front() != ';') {
            // The first '=' splits the line: "a=b=c" is key "a" with value "b=c". Lines without
            // one, or with nothing before it, are kept as plain text, as are those above the first
            // header.
            const std::size_t equals = trimmed.find('=');
            if (equals != trimmed.npos && !Trim(trimmed.substr(0, equals)).empty()) {
                line.kind = LineKind::Key;
                line.name = std::string(Trim(trimmed.substr(0, equals)));
                line.value = std::string(Trim(trimmed.substr(equals + 1)));
            }
        }
        lines_.push_back(std::move(line));
    }
}

// The default stands in for a missing section or key; a key that is present with an empty value
// gives the empty text.
std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
    const std::size_t header = FindSection(section);
    if (header == kNone) return std::string(defaultValue);
    const std::size_t keyLine = FindKey(header, key);
    if (keyLine == kNone) return std::string(defaultValue);
    return lines_[keyLine].value;
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const {
    int value = 0;
    // A value that is no integer or does not fit an int gives defaultValue as well.
    return ParseProfileInteger(ReadString(section, key, ""), value) ? value : defaultValue;
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
    // Any number other than 0 is true. A word such as "yes" does not parse and gives the default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

long double IniFile::ReadFloat(std::string_view section, std::string_view key,
                               long double defaultValue) const {
    long double value = 0;
    return TryStrToFloat(ReadString(section, key, ""), value) ? value : defaultValue;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    section = Trim(section);
    key = Trim(key);
    // Checked before the first change, so a refused write leaves the lines as they were.
    CheckWrite(section, key, value);

    std::size_t header = FindSection(section);
    if (header == kNone) {
        std::string headerText = "[";
        headerText.append(section).push_back(']');
        lines_.push_back(Line{std::move(headerText), LineKind::Section, std::string(section), {}});
        header = lines_.size() - 1;
    }
    const std::size_t keyLine = FindKey(header, key);
    if (keyLine != kNone) {
        Line& line = lines_[keyLine];
        // The line is rebuilt with the spelling already in the file: writing 2 to "gain" turns
        // "Gain = 1" into "Gain=2".
        line.text = line.name + "=" + std::string(value);
        line.value = std::string(Trim(value));
        return;
    }
    // After the section's last non-blank line, so blank lines before the next header stay
    // where they are.
    std::size_t insertAt = SectionEnd(header);
    while (insertAt > header + 1 && Trim(lines_[insertAt - 1].text).empty()) --insertAt;
    // With the header at 4, a key at 5, a blank at 6 and the next header at 7, the new key goes in
    // at 6 and the blank moves to 7. In a section without keys it lands right below the header at
    // the earliest.
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt),
                  Line{std::string(key) + "=" + std::string(value), LineKind::Key, std::string(key),
                       std::string(Trim(value))});
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
    WriteString(section, key, IntToStr(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void IniFile::WriteFloat(std::string_view section, std::string_view key, long double value) {
    WriteString(section, key, FloatToStr(value));
}

bool IniFile::SectionExists(std::string_view section) const {
    return FindSection(section) != kNone;
}

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
    const std::size_t header = FindSection(section);
    return header != kNone && FindKey(header, key) != kNone;
}

void IniFile::EraseSection(std::string_view section) {
    section = Trim(section);
    // The same name can head several sections, and all of them go, with their comments and blank
    // lines. Each erase shifts the lines behind it, so the search starts afresh.
    for (std::size_t header = FindSection(section); header != kNone;
         header = FindSection(section)) {
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(header),
                     lines_.begin() + static_cast<std::ptrdiff_t>(SectionEnd(header)));
    }
}

void IniFile::DeleteKey(std::string_view section, std::string_view key) {
    const std::size_t header = FindSection(section);
    if (header == kNone) return;
    // Duplicates go too; otherwise the next one would become the value that lookups find. This
    // covers the first section of that name, the one lookups use.
    for (std::size_t keyLine = FindKey(header, key); keyLine != kNone;
         keyLine = FindKey(header, key))
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(keyLine));
}

std::vector<std::string> IniFile::ReadSections() const {
    std::vector<std::string> names;
    // A header counts only if it is the one FindSection returns for its name, so "[Main]" followed
    // by "[MAIN]" is listed once, as "Main".
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == LineKind::Section && FindSection(lines_[i].name) == i)
            names.push_back(lines_[i].name);
    return names;
}

std::vector<std::string> IniFile::ReadSection(std::string_view section) const {
    std::vector<std::string> keys;
    for (KeyValue& entry : ReadSectionValues(section)) keys.push_back(std::move(entry.key));
    return keys;
}

std::vector<IniFile::KeyValue> IniFile::ReadSectionValues(std::string_view section) const {
    std::vector<KeyValue> entries;
    const std::size_t header = FindSection(section);
    if (header == kNone) return entries;
    // A key's first line is the one lookups find; later lines of the same name are passed.
    std::unordered_set<std::string> seen;
    for (std::size_t i = header + 1, end = SectionEnd(header); i < end; ++i) {
        if (lines_[i].kind != LineKind::Key) continue;
        // Folded for the comparison alone; the entry keeps the spelling of its first line.
        std::string folded = lines_[i].name;
        std::transform(folded.begin(), folded.end(), folded.begin(), LowerAscii);
        if (seen.insert(std::move(folded)).second)
            entries.push_back({lines_[i].name, lines_[i].value});
    }
    return entries;
}

// Each line ends in CR LF, the last one included, even if the file was read with bare line feeds.
std::string IniFile::Text() const {
    std::string text;
    for (const Line& line : lines_) {
        text += line.text;
        text += "\r\n";
    }
    return text;
}

// The file is not read again first: what is written is the content the constructor found plus the
// changes made through this object.
void IniFile::UpdateFile() const { WriteFileAtomically(path_, Text()); }

// The first header in file order wins, so the keys below a later header of the same name are not
// seen by lookups.
std::size_t IniFile::FindSection(std::string_view section) const {
    section = Trim(section);
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == LineKind::Section && SameTextIgnoringCase(lines_[i].name, section))
            return i;
    return kNone;
}

// One past the section's last line: the index of the next header, or the line count for the last
// section.
std::size_t IniFile::SectionEnd(std::size_t headerIndex) const {
    std::size_t end = headerIndex + 1;
    while (end < lines_.size() && lines_[end].kind != LineKind::Section) ++end;
    return end;
}

// headerIndex must be a real header line, not kNone. The search stops at the next header, so a key
// of another section is not found by mistake.
std::size_t IniFile::FindKey(std::size_t headerIndex, std::string_view key) const {
    key = Trim(key);
    const std::size_t end = SectionEnd(headerIndex);
    for (std::size_t i = headerIndex + 1; i < end; ++i)
        if (lines_[i].kind == LineKind::Key && SameTextIgnoringCase(lines_[i].name, key)) return i;
    return kNone;
}

}  // namespace platform
