/*
 * Converts between file or display text and the values behind it, and splits file text into lines.
 * File bytes are cut at the first NUL and then decoded, and the first line is judged separately to
 * settle the version and the way of reading. Numbers with an SI prefix go through a table of exact
 * powers of 1000 or, for typed text, through a shifted decimal exponent. The functions share no
 * mutable state.
 */
#include "parameters/method_text.h"

#include <cstddef>
#include <limits>

#include "platform/ascii_text.h"
#include "platform/errors.h"
#include "platform/number_text.h"
#include "platform/text_encoding.h"

namespace {

constexpr std::string_view kVersionKey = "vs=";
constexpr std::string_view kAnalysisTypeKey = "AnalysisType=";
constexpr std::string_view kBatchExtension = ".kbf";
constexpr std::int32_t kLowestPrefix = -6;
constexpr std::int32_t kHighestPrefix = 4;
// Exact powers of 1000 for prefix magnitudes 0..6.
constexpr std::array<double, 7> kThousandPowers = {1.0, 1e3, 1e6, 1e9, 1e12, 1e15, 1e18};

void CheckPrefix(std::int32_t prefix) {
    if (prefix < kLowestPrefix || prefix > kHighestPrefix) throw platform::RangeError();
}

// Gives 1000 to the magnitude of prefix, so -2 and 2 both give 1e6, and the caller chooses
// division or multiplication by the sign. The index is not checked here, so CheckPrefix has to run
// first.
double ThousandPower(std::int32_t prefix) {
    return kThousandPowers[static_cast<std::size_t>(prefix < 0 ? -prefix : prefix)];
}

}  // namespace

const SiPrefix& SiPrefixOf(std::int32_t prefix) {
    CheckPrefix(prefix);
    return SiPrefixes[static_cast<std::size_t>(prefix - kLowestPrefix)];
}

double ValueFromPrefixed(double number, std::int32_t prefix) {
    CheckPrefix(prefix);
    return prefix < 0 ? number / ThousandPower(prefix) : number * ThousandPower(prefix);
}

double PrefixedFromValue(double value, std::int32_t prefix) {
    CheckPrefix(prefix);
    return prefix < 0 ? value * ThousandPower(prefix) : value / ThousandPower(prefix);
}

bool ParseDisplayNumber(std::string_view text, std::int32_t prefix, long double& out) {
    long double number = 0;
    // Text that is no number returns false even with a bad prefix, because the prefix is checked
    // only afterwards; out is still untouched when that check throws.
    if (!platform::TryStrToFloat(text, number)) return false;
    CheckPrefix(prefix);
    out = number;
    double rounded = 0;
    if (prefix == 0) {
        // Rounded once to the double the parameter holds; beyond a double the long double
        // value stays, so that a range check can still say which limit it passes.
        if (platform::TryStrToDouble(text, rounded)) out = rounded;
        return true;
    }
    const std::size_t first = text.find_first_not_of(' ');
    const std::string_view trimmed = text.substr(first, text.find_last_not_of(' ') + 1 - first);
    const std::size_t e = trimmed.find_first_of("Ee");
    std::int64_t exponent = 0;
    constexpr std::int64_t kExponentLimit = 1000000;
    const bool exponentRead = e == std::string_view::npos ||
                              (platform::TryStrToIntDecimal(trimmed.substr(e + 1), exponent) &&
                               exponent > -kExponentLimit && exponent < kExponentLimit);
    // Moves the prefix into the exponent: "1.5E2" with prefix -1 becomes "1.5E-1", which is 0.15.
    // Without an exponent the whole text is the mantissa and the exponent starts at 0. After a
    // failed exponent read this string goes unused.
    const std::string shifted = std::string(trimmed.substr(0, e)) + "E" +
                                platform::IntToStr(exponent + std::int64_t{3} * prefix);
    if (exponentRead && platform::TryStrToDouble(shifted, rounded)) {
        out = rounded;
        return true;
    }
    // Only a magnitude near the ends of the range gets here; it needs no exact rounding.
    const auto power = static_cast<long double>(ThousandPower(prefix));
    out = prefix < 0 ? number / power : number * power;
    return true;
}

bool ParseInt32(std::string_view text, std::int32_t& out) {
    std::int64_t value = 0;
    // Parsed as 64 bits so that the range can be compared: "2147483648" is refused here instead of
    // wrapping in the cast.
    if (!platform::TryStrToIntDecimal(text, value) ||
        value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        return false;
    out = static_cast<std::int32_t>(value);
    return true;
}

std::string BoolToText(bool value) { return value ? "true" : "false"; }

bool TextToBool(std::string_view text) { return text == "true"; }

void ForEachLine(std::string_view text, const std::function<void(std::string_view line)>& take) {
    const std::size_t nul = text.find('\0');
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            take(text.substr(start));
            break;
        }
        take(text.substr(start, end - start));
        start = end + 1;
        // CR LF counts as one line end, while two LF in a row give an empty line. A line end at
        // the very end of the text adds no empty line, because the loop stops once start reaches
        // the size.
        if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
    }
}

void AppendLine(std::string& text, std::string_view line) {
    text += line;
    text += "\r\n";
}

std::string TextBeforeNul(std::string_view bytes) {
    return platform::DecodeFileText(bytes.substr(0, bytes.find('\0')));
}

std::string ReadFileText(const std::filesystem::path& path) {
    return TextBeforeNul(platform::ReadFileBytes(path));
}

bool IsAnalysisTypeLine(std::string_view line) {
    return platform::StartsWithIgnoringCase(line, kAnalysisTypeKey);
}

std::string AnalysisTypeOfText(std::string_view text) {
    // The explicit length keeps the NUL in the set of line ends; built from a plain literal, the
    // view would stop before it.
    const std::string_view first =
        text.substr(0, text.find_first_of(std::string_view("\r\n\0", 3)));
    if (!IsAnalysisTypeLine(first)) return {};
    return std::string(first.substr(kAnalysisTypeKey.size()));
}

MethodFileHead ReadMethodFileHead(std::string_view firstLine, const std::filesystem::path& path) {
    MethodFileHead head;
    const bool versionLine = platform::StartsWithIgnoringCase(firstLine, kVersionKey);
    if (versionLine) {
        const std::string_view number = firstLine.substr(kVersionKey.size());
        if (!ParseInt32(number, head.version))
            throw platform::ConvertError(platform::FileErrorText(
                "read", path,
                "'" + std::string(number) + "' is not a valid integer value in the version line"));
    }
    // A recognised first line is skipped whatever the version, so "vs=0" does not stop the
    // sequential read at line 0.
    head.firstLineSkipped = versionLine || IsAnalysisTypeLine(firstLine);
    // Without a version line the version is 0, so such a ".kbf" file is read by name; "vs=1"
    // switches it to sequential reading, and so does an extension written ".KBF".
    head.readByName = path.extension() == kBatchExtension && head.version < 1;
    return head;
}
