#include "graph/line_text.h"

#include <cstdint>
#include <limits>

#include "graph/z_data.h"
#include "platform/errors.h"
#include "platform/number_text.h"

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kFs = '\x1C';
constexpr char kRs = '\x1E';
constexpr std::size_t kCountWidth = 10;
constexpr std::size_t kValueWidth = 12;
constexpr std::size_t kCodeLength = 3;

void PadRight(std::string& text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
}

void AppendItem(std::string& out, std::string_view item) {
    out.append(item);
    out.push_back(kCr);
    out.push_back(kLf);
}

std::string CountItem(std::int64_t n) {
    std::string text = platform::IntToStr(n);
    PadRight(text, kCountWidth);
    return text;
}

// Reads items of the escaped form; never looks past the end of the text.
class ItemReader {
public:
    ItemReader(std::string_view text, std::size_t position) : text_(text), pos_(position) {}

    std::size_t Position() const { return pos_; }

    // The characters up to the next FS; then behind the next RS.
    std::string_view TextItem() {
        const std::size_t end = Find(kFs, "end of an item");
        const std::string_view item = text_.substr(pos_, end - pos_);
        pos_ = end;
        SkipPastRs();
        return item;
    }

    // Decimal integer up to the next FS or blank; then behind the next RS.
    std::int32_t IntegerItem() {
        std::size_t end = pos_;
        while (end < text_.size() && text_[end] != kFs && text_[end] != ' ') ++end;
        if (end == text_.size()) Truncated("end of an item");
        const std::string_view digits = text_.substr(pos_, end - pos_);
        // Counts are 32-bit: a wider number is as invalid as letters.
        std::int64_t value = 0;
        if (!platform::TryStrToIntDecimal(digits, value) ||
            value < std::numeric_limits<std::int32_t>::min() ||
            value > std::numeric_limits<std::int32_t>::max())
            throw platform::ConvertError("'" + std::string(digits) +
                                         "' is not a valid integer value");
        pos_ = end;
        SkipPastRs();
        return static_cast<std::int32_t>(value);
    }

    // Number of RS characters from the reading position on (an upper bound of the items left),
    // counted only up to `enough`: a list reader asks once per curve, and counting the whole
    // rest each time would make reading a list quadratic in its length.
    std::size_t ItemsLeft(std::int32_t enough) const {
        const std::size_t limit =
            enough < 0 ? std::string_view::npos : static_cast<std::size_t>(enough);
        std::size_t found = 0;
        for (std::size_t at = text_.find(kRs, pos_); at != std::string_view::npos && found < limit;
             at = text_.find(kRs, at + 1))
            ++found;
        return found;
    }

private:
    std::size_t Find(char c, const char* what) const {
        const std::size_t at = text_.find(c, pos_);
        if (at == std::string_view::npos) Truncated(what);
        return at;
    }
    void SkipPastRs() { pos_ = Find(kRs, "line break of an item") + 1; }
    [[noreturn]] void Truncated(const char* what) const {
        throw platform::ConvertError("curve text ends at byte " +
                                     platform::IntToStr(static_cast<std::int64_t>(text_.size())) +
                                     " before the " + what + " (reading from byte " +
                                     platform::IntToStr(static_cast<std::int64_t>(pos_)) + ")");
    }

    std::string_view text_;
    std::size_t pos_;
};

// A curve value as the writer gives it. Besides numbers the writer emits "NAN", "INF" and
// "-INF" for values a measurement can produce (an overflowing conversion, 0/0 in a derived
// column); reading them back keeps such a curve loadable instead of losing it whole.
long double CurveValue(std::string_view text) {
    long double value = 0;
    if (platform::TryStrToFloatOrSpecial(text, value)) return value;
    return platform::StrToFloat(text);  // throws, naming the text
}

// Next value of a row's text: up to the next blank or the end of the row; then the blanks
// behind it are skipped.
long double NextRowValue(std::string_view row, std::size_t& pos) {
    std::size_t end = row.find(' ', pos);
    if (end == std::string_view::npos) end = row.size();
    const long double value = CurveValue(row.substr(pos, end - pos));
    pos = end;
    while (pos < row.size() && row[pos] == ' ') ++pos;
    return value;
}

void CheckCount(std::int32_t n, std::size_t itemsLeft, const char* what) {
    if (n < 0 || static_cast<std::size_t>(n) > itemsLeft)
        throw platform::ConvertError("curve text announces " + platform::IntToStr(n) + " " + what +
                                     " but holds at most " +
                                     platform::IntToStr(static_cast<std::int64_t>(itemsLeft)));
}

}  // namespace

std::string LineToText(const TZtLine& line) {
    std::string out;
    AppendItem(out, line.Name);
    AppendItem(out, CountItem(line.Columns()));
    AppendItem(out, CountItem(line.Count()));
    AppendItem(out, line.GetCode());
    for (long double v : line.HeaderValues) AppendItem(out, platform::FormatExponent(v));
    std::string row;
    for (std::int32_t r = 1; r <= line.Count(); ++r) {
        row.clear();
        for (std::int32_t c = 1; c <= line.Columns(); ++c) {
            if (c > 1) row.push_back(' ');
            std::string value = platform::FormatExponent(line.Get(c, r));
            PadRight(value, kValueWidth);
            row.append(value);
        }
        AppendItem(out, row);
    }
    return out;
}

std::string LineListToText(const Tztlinelist& list) {
    std::string out;
    AppendItem(out, list.Name);
    AppendItem(out, CountItem(list.Count()));
    for (std::int32_t i = 1; i <= list.Count(); ++i) out.append(LineToText(*list.Items(i)));
    return out;
}

void TextToLine(std::string_view text, TZtLine& line) {
    std::size_t position = 0;
    TextToLineAt(text, position, line);
}

void TextToLineAt(std::string_view text, std::size_t& position, TZtLine& line) {
    if (position > text.size()) throw platform::RangeError();
    ItemReader reader(text, position);
    line.Name = std::string(reader.TextItem());
    const std::int32_t columns = reader.IntegerItem();
    const std::int32_t rows = reader.IntegerItem();
    CheckCount(columns, static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()),
               "columns");
    // Every row is an item: a count beyond the items left is a damaged text, refused before
    // the block is made that large.
    CheckCount(rows, reader.ItemsLeft(rows), "rows");
    line.SetCount(rows);
    line.Code = std::string(reader.TextItem());
    for (long double& v : line.HeaderValues) v = CurveValue(reader.TextItem());
    for (std::int32_t r = 1; r <= rows; ++r) {
        const std::string_view row = reader.TextItem();
        std::size_t pos = 0;
        for (std::int32_t c = 1; c <= columns; ++c) {
            const long double value = NextRowValue(row, pos);
            if (c <= line.Columns()) line.Put(c, r, value);
        }
    }
    position = reader.Position();
}

void TextToLineList(std::string_view text, Tztlinelist& list) {
    ItemReader reader(text, 0);
    list.Name = std::string(reader.TextItem());
    const std::int32_t n = reader.IntegerItem();
    CheckCount(n, reader.ItemsLeft(n), "curves");
    list.SetCount(n);
    std::size_t position = reader.Position();
    for (std::int32_t i = 1; i <= n; ++i) TextToLineAt(text, position, *list.GetItem(i));
}

std::string EscapeLineBreaks(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c == kCr)
            c = kFs;
        else if (c == kLf)
            c = kRs;
    }
    return out;
}

std::string UnescapeLineBreaks(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c == kFs)
            c = kCr;
        else if (c == kRs)
            c = kLf;
    }
    return out;
}
