#include "data/data_object_fields.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "data/text_limits.h"
#include "graph/z_data.h"
#include "platform/byte_order.h"
#include "platform/errors.h"
#include "platform/extended.h"
#include "platform/number_text.h"
#include "platform/output_buffer.h"

namespace {

constexpr std::size_t kIntegerWidth = 10;
constexpr std::size_t kNameWidth = 16;
constexpr std::size_t kValueWidth = 12;
constexpr std::int64_t kIntegerFieldBytes = kIntegerWidth + 2;
constexpr char kLineEnd[] = "\r\n";
constexpr char kZeroText[] = "0.00000E+00";

void AppendPadded(std::string& out, std::string_view text, std::size_t width) {
    out.append(text);
    if (text.size() < width) out.append(width - text.size(), ' ');
}

// The bytes of a fixed-width field above the blank, which drops the padding.
template <std::size_t N>
std::string_view Printable(std::string_view field, std::array<char, N>& buffer) {
    std::size_t n = 0;
    for (char c : field)
        if (static_cast<unsigned char>(c) > 32 && n < N) buffer[n++] = c;
    return {buffer.data(), n};
}

// The value of a number field. A field is the number and blanks after it, which the number
// grammar reads as they stand; a field with other bytes at or below the blank (a control
// character, blanks inside the number) is read without them.
long double NumberField(std::string_view field) {
    long double value = 0;
    if (platform::TryStrToFloat(field, value)) return value;
    std::array<char, kValueWidth> buffer{};
    return platform::StrToFloat(Printable(field, buffer));
}

}  // namespace

namespace {

// FixedWidthNumber appended to out.
void AppendFixedWidthNumber(std::string& out, long double value) {
    if (!std::isfinite(value)) {
        out += kZeroText;
        return;
    }
    const std::size_t start = out.size();
    platform::AppendExponentText(out, value);
    if (out.size() - start <= kValueWidth) return;
    // Whether the value is large or tiny shows in its rounded exponent's sign.
    const bool large = out[out.find('E', start) + 1] == '+';
    out.resize(start);
    if (!large) {
        out += kZeroText;
    } else {
        out += value < 0 ? "-9.99999E+99" : "9.99999E+99";
    }
}

void AppendNumberField(std::string& out, long double value) {
    const std::size_t start = out.size();
    AppendFixedWidthNumber(out, value);
    out.append(kValueWidth - (out.size() - start), ' ');
}

// The number field of the value whose 10-byte image is at image, written at field.
void PutNumberField(const std::uint8_t* image, char* field) {
    std::size_t n = platform::PutShortExponentText(image, field);
    if (n == 0) {
        std::string text;
        AppendFixedWidthNumber(text, platform::ReadExtended(image));
        n = text.copy(field, kValueWidth);
    }
    std::memset(field + n, ' ', kValueWidth - n);
}

// One row of a data line at out: every value's field, a blank between, CR LF at the end.
// Returns the end.
char* PutRow(const std::uint8_t* row, std::int32_t columns, char* out) {
    for (std::int32_t c = 1; c <= columns; ++c, row += platform::kExtendedBytes) {
        PutNumberField(row, out);
        out += kValueWidth;
        *out++ = ' ';
    }
    out[-1] = '\r';
    *out++ = '\n';
    return out;
}

}  // namespace

std::string FixedWidthNumber(long double value) {
    std::string text;
    AppendFixedWidthNumber(text, value);
    return text;
}

void AppendIntegerField(std::string& out, std::int32_t value) {
    AppendPadded(out, platform::IntToStr(value), kIntegerWidth);
    out += kLineEnd;
}

void AppendNameField(std::string& out, std::string_view name) {
    AppendPadded(out, CutToBytes(name, kNameWidth), kNameWidth);
    out += kLineEnd;
}

void AppendExtendedField(std::string& out, long double value) {
    AppendNumberField(out, value);
    out += kLineEnd;
}

void AppendBooleanField(std::string& out, bool value) {
    out += value ? "1" : "0";
    out += kLineEnd;
}

void AppendDataLine(platform::OutputBuffer& out, const TZtLine& line) {
    const std::int32_t columns = line.Columns();
    const std::int32_t rows = line.Count();
    AppendIntegerField(out.Text(), columns);
    AppendIntegerField(out.Text(), rows);
    if (rows == 0 || columns < 1) return;  // rows without columns take no bytes
    // The rows are written straight from the values' images into room made for a batch of
    // them, every row being 13 C + 1 bytes long; a batch stays well below what the buffer
    // holds beyond its spill size.
    const std::size_t rowBytes = (kValueWidth + 1) * static_cast<std::size_t>(columns) + 1;
    const auto batchRows = static_cast<std::int32_t>(
        std::max<std::size_t>(1, platform::OutputBuffer::kPieceBytes / rowBytes));
    out.Expect(static_cast<std::size_t>(rows) * rowBytes);
    std::string& text = out.Text();
    const std::uint8_t* row = line.RowPointer(1);
    for (std::int32_t r = 1; r <= rows;) {
        const std::int32_t batch = std::min(batchRows, rows - r + 1);
        const std::size_t start = text.size();
        text.resize(start + static_cast<std::size_t>(batch) * rowBytes);
        char* at = text.data() + start;
        for (const std::int32_t end = r + batch; r < end; ++r, row += line.RowSize())
            at = PutRow(row, columns, at);
        out.Spill();
    }
}

void AppendLineList(platform::OutputBuffer& out, const Tztlinelist& list) {
    AppendIntegerField(out.Text(), list.Count());
    for (std::int32_t i = 1; i <= list.Count(); ++i) AppendDataLine(out, *list.Items(i));
}

std::string_view DataObjectReader::Take(std::size_t n, const char* what) {
    if (n > BytesLeft())
        throw platform::TruncatedError(std::string("the data objects end inside ") + what +
                                       " at byte " + platform::IntToStr(pos_));
    const std::string_view field = section_.substr(pos_, n);
    pos_ += n;
    return field;
}

void DataObjectReader::RequireRoom(std::int64_t count, std::int64_t minBytes,
                                   const char* what) const {
    if (count < 0 || count > static_cast<std::int64_t>(BytesLeft()) / minBytes)
        throw platform::TruncatedError(std::string("the data objects give ") +
                                       platform::IntToStr(count) + " " + what + " at byte " +
                                       platform::IntToStr(pos_) + ", more than the " +
                                       platform::IntToStr(BytesLeft()) + " bytes left hold");
}

std::int32_t DataObjectReader::IntegerField() {
    std::array<char, kIntegerWidth> buffer{};
    const std::string_view digits = Printable(Take(kIntegerWidth, "an integer field"), buffer);
    Take(2, "an integer field");
    std::int64_t value = 0;
    if (!platform::TryStrToIntDecimal(digits, value) ||
        value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        throw platform::ConvertError("'" + std::string(digits) + "' is not a valid integer value");
    return static_cast<std::int32_t>(value);
}

std::string DataObjectReader::NameField() {
    std::array<char, kNameWidth> buffer{};
    std::string name(Printable(Take(kNameWidth, "a name field"), buffer));
    Take(2, "a name field");
    return name;
}

long double DataObjectReader::ExtendedField() {
    const long double value = NumberField(Take(kValueWidth, "a number field"));
    Take(2, "a number field");
    return value;
}

bool DataObjectReader::BooleanField() {
    const std::string_view field = Take(3, "a boolean field");
    return field[0] == '1';
}

void DataObjectReader::DataLine(TZtLine& line) {
    const std::int32_t columns = IntegerField();
    const std::int32_t rows = IntegerField();
    if (rows > 0 && columns < 1)
        throw platform::ConvertError("a data line of " + platform::IntToStr(rows) + " points has " +
                                     platform::IntToStr(columns) + " columns");
    RequireRoom(rows, 13 * static_cast<std::int64_t>(std::max(columns, 1)) + 1, "points");
    line.SetCount(0);
    line.SetCapacity(rows);
    line.SetCount(rows);
    const std::int32_t kept = std::min(columns, line.Columns());
    // RequireRoom has made sure that every row's 13 C + 1 bytes are there.
    const char* field = section_.data() + pos_;
    for (std::int32_t r = 1; r <= rows; ++r) {
        for (std::int32_t c = 1; c <= columns; ++c) {
            const long double value = NumberField(std::string_view(field, kValueWidth));
            field += c < columns ? kValueWidth + 1 : kValueWidth + 2;
            if (c <= kept) line.Put(c, r, value);
        }
    }
    pos_ = static_cast<std::size_t>(field - section_.data());
}

void DataObjectReader::LineList(Tztlinelist& list) {
    const std::int32_t curves = IntegerField();
    RequireRoom(curves, 2 * kIntegerFieldBytes, "curves");
    list.SetCount(curves);
    for (std::int32_t i = 1; i <= curves; ++i) DataLine(*list.Items(i));
}
