/*
 * Turns a graph's placement and settings into INI text and back. Both directions walk the same
 * list, which Entries builds anew for each call and which ties every key to a getter and, for
 * writable owners, a setter. Writing runs from getter through the omission test and Written into
 * the INI object; reading runs from key lookup through Parsed, with its range check, to the
 * setter. The entries refer to the caller's objects without owning them, so the list must not
 * outlive them.
 */
#include "graph/graph_settings_file.h"

#include <cerrno>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <type_traits>
#include <variant>

#include "graph/z_pars.h"
#include "platform/errors.h"
#include "platform/ini_file.h"
#include "platform/message_sink.h"
#include "platform/number_text.h"
#include "platform/text_encoding.h"

namespace {

constexpr std::uint32_t kLargestColour = 0x00FFFFFF;
// Parsed accepts ordinals 0 to 37 and casts them to ttransform, so an enumerator beyond that
// cannot be read until this count grows.
constexpr std::int32_t kTransformCount = 38;

struct Limits {
    // Both ends are allowed. They are 64-bit so that a parsed number is compared before it is
    // narrowed to its setting's type.
    std::int64_t low, high;
};
constexpr Limits kInt32{std::numeric_limits<std::int32_t>::min(),
                        std::numeric_limits<std::int32_t>::max()};

// The integer settings with a narrower range than their type: the choices the drawing knows.
struct NamedLimits {
    std::string_view name;
    Limits limits;
};
// Names are matched exactly, against the last part of the key only, so a limit holds for a
// property of that name in whichever table it stands. The style ranges match the item lists of the
// dialogs: seven line styles give 0 to 6. A new style needs its upper limit raised here, or files
// that use it have that value rejected.
constexpr NamedLimits kIntegerLimits[] = {
    {"projection", {0, 5}},       {"linestyle", {0, 6}},    {"symbolstyle", {0, 10}},
    {"barstyle", {0, 2}},         {"contourindex", {1, 3}}, {"linesize", {0, 100}},
    {"symbolsize", {0, 100}},     {"barsize", {0, 100}},    {"Width", {0, kInt32.high}},
    {"Height", {0, kInt32.high}}, {"align", {0, 6}},
};

Limits LimitsOf(std::string_view name) {
    for (const NamedLimits& n : kIntegerLimits)
        if (n.name == name) return n.limits;
    return kInt32;
}

// On a number outside the limits, value has already been overwritten, so callers must not use it
// after false.
bool ParseInteger(std::string_view text, Limits limits, std::int64_t& value) {
    return platform::TryStrToIntDecimal(text, value) && value >= limits.low && value <= limits.high;
}

// The written form of a value; none when the value is left out of the file.
std::optional<std::string> Written(const PropertyValue& value) {
    // Relies on PropertyType listing its enumerators in the order of the PropertyValue
    // alternatives; reordering one alone would make std::get throw or write the wrong form.
    switch (static_cast<PropertyType>(value.index())) {
        case PropertyType::Boolean:
            return std::get<bool>(value) ? "1" : "0";
        case PropertyType::Integer:
            return platform::IntToStr(std::get<std::int32_t>(value));
        case PropertyType::Extended: {
            const long double v = std::get<long double>(value);
            if (v == 0) return std::nullopt;
            return platform::FloatToStrExact(v);
        }
        case PropertyType::String: {
            const std::string& s = std::get<std::string>(value);
            if (s.empty()) return std::nullopt;
            return QuoteSettingsText(s);
        }
        case PropertyType::Color:
            return platform::IntToStr(std::get<std::uint32_t>(value));
        case PropertyType::Transform:
            return platform::IntToStr(static_cast<std::int32_t>(std::get<ttransform>(value)));
    }
    return std::nullopt;
}

// The value a text stands for; none when it does not parse or lies outside its range.
std::optional<PropertyValue> Parsed(PropertyType type, std::string_view name,
                                    std::string_view text) {
    std::int64_t n = 0;
    switch (type) {
        case PropertyType::Boolean:
            if (!ParseInteger(text, {0, 1}, n)) return std::nullopt;
            return PropertyValue(n == 1);
        case PropertyType::Integer:
            if (!ParseInteger(text, LimitsOf(name), n)) return std::nullopt;
            return PropertyValue(static_cast<std::int32_t>(n));
        case PropertyType::Extended: {
            long double v = 0;
            // Infinity and NaN are refused even where the text parses, so the setting keeps its
            // current value.
            if (!platform::TryStrToFloat(text, v) || !std::isfinite(v)) return std::nullopt;
            return PropertyValue(v);
        }
        case PropertyType::String: {
            std::string s;
            if (!UnquoteSettingsText(text, s)) return std::nullopt;
            return PropertyValue(std::move(s));
        }
        case PropertyType::Color:
            if (!ParseInteger(text, {0, kLargestColour}, n)) return std::nullopt;
            return PropertyValue(static_cast<std::uint32_t>(n));
        case PropertyType::Transform:
            if (!ParseInteger(text, {0, kTransformCount - 1}, n)) return std::nullopt;
            return PropertyValue(static_cast<ttransform>(n));
    }
    return std::nullopt;
}

// One stored property of the file: its key, how to read it from and write it to its owner.
struct Entry {
    std::string key;
    std::string name;  // the last part of the key, for the range table
    PropertyType type;
    // Text leaves the key out when the current value equals this one. Without a value here, only
    // Written decides on leaving it out.
    std::optional<PropertyValue> omittedValue;
    std::function<PropertyValue()> get;
    // Empty for a const owner. Read calls it unchecked, which holds because Read builds its
    // entries from non-const objects.
    std::function<void(const PropertyValue&)> set;
};

// Owners given const are only read: their entries have no setter.
template <class Owner>
void AddTable(std::vector<Entry>& entries, const std::string& prefix, Owner& owner) {
    using Plain = std::remove_const_t<Owner>;
    for (const PropertyInfo<Plain>& p : Plain::Properties()) {
        // A property without a setter is left out of writing as well, so both directions see the
        // same keys.
        if (!p.stored || p.set == nullptr) continue;
        Entry e{prefix + p.name,
                p.name,
                p.type,
                p.omittedWhenInitial ? p.initial : std::nullopt,
                [&owner, get = p.get] { return get(owner); },
                nullptr};
        // Decided at compile time, since the setter cannot be called on a const owner.
        if constexpr (!std::is_const_v<Owner>)
            e.set = [&owner, set = p.set](const PropertyValue& v) { set(owner, v); };
        entries.push_back(std::move(e));
    }
}

// T must be exactly the PropertyValue alternative that Parsed makes for `type`; otherwise std::get
// in the setter throws. The key also serves as the name for the range table, as placement keys
// have no dotted prefix.
template <class T>
Entry PlacementEntry(const char* key, PropertyType type, T& field,
                     std::optional<PropertyValue> omitted) {
    Entry e{key, key, type, std::move(omitted), [&field] { return PropertyValue(field); }, nullptr};
    if constexpr (!std::is_const_v<T>)
        e.set = [&field](const PropertyValue& v) { field = std::get<T>(v); };
    return e;
}

// Instantiated with const objects for Text and with writable ones for Read. The order of the
// entries is the order in which keys are written and in which rejected keys are listed.
template <class Placement, class Attributes>
std::vector<Entry> Entries(Placement& placement, Attributes& attributes) {
    std::vector<Entry> entries;
    // Spelled as int32 because variants holding different alternatives are never equal: a zero of
    // another type would not match, and the key would be written after all.
    const PropertyValue zero(std::int32_t{0});
    entries.push_back(PlacementEntry("Left", PropertyType::Integer, placement.Left, std::nullopt));
    entries.push_back(PlacementEntry("Top", PropertyType::Integer, placement.Top, std::nullopt));
    entries.push_back(
        PlacementEntry("Width", PropertyType::Integer, placement.Width, std::nullopt));
    entries.push_back(
        PlacementEntry("Height", PropertyType::Integer, placement.Height, std::nullopt));
    entries.push_back(PlacementEntry("Cursor", PropertyType::Integer, placement.Cursor, zero));
    entries.push_back(PlacementEntry("Hint", PropertyType::String, placement.Hint, std::nullopt));
    entries.push_back(
        PlacementEntry("HelpContext", PropertyType::Integer, placement.HelpContext, zero));
    entries.push_back(PlacementEntry("Tag", PropertyType::Integer, placement.Tag, zero));
    // The key is in lower case as in kIntegerLimits; "Align" would miss that row and accept the
    // whole 32-bit range.
    entries.push_back(PlacementEntry("align", PropertyType::Integer, placement.Align, zero));
    entries.push_back(PlacementEntry("DataContainer", PropertyType::String, placement.DataContainer,
                                     std::nullopt));
    AddTable(entries, "Graphattributes.mlegends.", attributes.mlegends);
    AddTable(entries, "Graphattributes.mcoloretc.", attributes.mcoloretc);
    AddTable(entries, "Graphattributes.mdataoutlook.", attributes.mdataoutlook);
    return entries;
}

// Changes ASCII letters only, whatever the locale, so the bytes of other UTF-8 characters pass
// unchanged.
std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

}  // namespace

// Escaped line breaks keep a value on one line of the file. The backslash is escaped too, so that
// a text holding a backslash followed by n does not come back as a line break.
std::string QuoteSettingsText(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    out += '"';
    return out;
}

bool UnquoteSettingsText(std::string_view quoted, std::string& text) {
    // The length test also refuses a lone quote, which would otherwise count as both the opening
    // and the closing one.
    if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return false;
    std::string out;
    const std::string_view body = quoted.substr(1, quoted.size() - 2);
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (c == '"') return false;  // a quote inside must be escaped
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash at the end of the body means that the last quote was itself escaped, so the
        // text has no closing quote.
        if (++i == body.size()) return false;
        switch (body[i]) {
            case '\\':
                out += '\\';
                break;
            case '"':
                out += '"';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            default:
                return false;
        }
    }
    // Assigned only here, so a refused text leaves the caller's string as it was.
    text = std::move(out);
    return true;
}

GraphSettingsFile::GraphSettingsFile(std::string_view className) : section_(Upper(className)) {}

std::string GraphSettingsFile::Text(const GraphPlacement& placement,
                                    const TZtAattributes& attributes) const {
    platform::IniFile ini{std::filesystem::path{}};  // no file behind it: starts empty
    for (const Entry& e : Entries(placement, attributes)) {
        const PropertyValue value = e.get();
        if (e.omittedValue && *e.omittedValue == value) continue;
        if (const std::optional<std::string> text = Written(value))
            ini.WriteString(section_, e.key, *text);
    }
    return ini.Text();
}

void GraphSettingsFile::Write(const std::filesystem::path& path, const GraphPlacement& placement,
                              const TZtAattributes& attributes) const {
    // The whole text is built before the file is touched; an exception while building it leaves an
    // earlier file alone.
    platform::WriteFileAtomically(path, Text(placement, attributes));
}

bool GraphSettingsFile::Read(const std::filesystem::path& path, GraphPlacement& placement,
                             TZtAattributes& attributes, platform::IMessageSink& messages) const {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        // A directory is not a regular file but sets no error code, so ENOENT supplies the reason
        // in that case.
        messages.ShowMessage(
            platform::MessageKind::Error,
            platform::FileErrorText("read", path,
                                    platform::ErrorReason(error ? error.value() : ENOENT)));
        return false;
    }
    // Optional so that the file can be opened inside the try block and still be used after it.
    std::optional<platform::IniFile> ini;
    try {
        ini.emplace(path);
    } catch (const platform::FileError& e) {
        messages.ShowMessage(platform::MessageKind::Error, e.what());
        return false;
    }
    // The last check that can refuse the file. It comes before the first setter runs, which is why
    // a refused file changes nothing.
    if (!ini->SectionExists(section_)) {
        std::string text = "'";
        text.append(path.string()).append("' is not a graph settings file.");
        messages.ShowMessage(platform::MessageKind::Error, text);
        return false;
    }
    std::string rejected;
    for (const Entry& e : Entries(placement, attributes)) {
        if (!ini->ValueExists(section_, e.key)) continue;
        const std::optional<PropertyValue> value =
            Parsed(e.type, e.name, ini->ReadString(section_, e.key, ""));
        // A Width of -5 falls below its limit of 0, so the key is noted and the loop goes on; the
        // values before and after it still take effect.
        if (!value) {
            if (!rejected.empty()) rejected += ", ";
            rejected += e.key;
            continue;
        }
        e.set(*value);
    }
    if (!rejected.empty()) {
        std::string text = "These settings in '";
        text.append(path.string())
            .append("' could not be read and keep their values: ")
            .append(rejected)
            .append(".");
        messages.ShowMessage(platform::MessageKind::Warning, text);
    }
    // Also reached after a warning, so true does not mean that every value was taken.
    return true;
}
