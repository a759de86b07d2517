#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class TZtAattributes;

namespace platform {
class IMessageSink;
}

// The graph control's own stored properties beside its settings bundle.
struct GraphPlacement {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Width = 400;
    std::int32_t Height = 290;
    std::int32_t Cursor = 0;
    std::string Hint;
    std::int32_t HelpContext = 0;
    std::int32_t Tag = 0;
    std::int32_t Align = 0;     // 0 none
    std::string DataContainer;  // the container's name; empty: none
    friend bool operator==(const GraphPlacement&, const GraphPlacement&) = default;
};

// The graph settings file: an INI file with one section named by the control's class in
// capitals and one key per stored property, the settings bundle's by its dotted path
// ("Graphattributes.mlegends.Graphstyle1"). Texts are double-quoted with \\, \", \n and \r
// escaped; booleans 1 and 0; colours decimal 0x00BBGGRR; extended values with 21 significant
// digits, so that they read back bit for bit. Left out: Tag, Cursor, HelpContext and Align of
// 0, a linestyle of 1, extended values of 0 and empty texts. Axis settings and hidden curves
// are not stored.
class GraphSettingsFile {
public:
    // className: the section name, written in capitals.
    explicit GraphSettingsFile(std::string_view className);

    // The text of a fresh file: nothing of an earlier file is carried over.
    std::string Text(const GraphPlacement& placement, const TZtAattributes& attributes) const;
    // Writes Text to the file in one piece. Throws platform::FileError naming the path.
    void Write(const std::filesystem::path& path, const GraphPlacement& placement,
               const TZtAattributes& attributes) const;

    // Reads a file into placement and attributes. A file that cannot be read or holds no
    // section of this class changes nothing and is told to `messages`; false then. Keys
    // missing from the file keep the current values and unknown keys are passed over; values
    // that do not parse or lie outside their range keep the current ones and are listed
    // together in one message. True when the file was a settings file.
    bool Read(const std::filesystem::path& path, GraphPlacement& placement,
              TZtAattributes& attributes, platform::IMessageSink& messages) const;

private:
    std::string section_;
};

// "..." with \\, \", \n and \r escaped.
std::string QuoteSettingsText(std::string_view text);
// The text of a quoted value; false when it is not one.
bool UnquoteSettingsText(std::string_view quoted, std::string& text);
