/*
 * Turns one index record into a comma-separated text and back, shows its fields for display, and
 * builds the names of the data files that belong to it. The number of a field ties everything
 * together: it is the position in the text, the slot in the text array and the case label in the
 * switches, so these have to change together. Copying a record goes through the same text form, so
 * it obeys the same limits and checks as reading one. File names start with the last four digits
 * of the sequence number; when a name is taken, the record's number and the program-wide counter
 * advance and the next name is tried.
 */
#include "data/kxresultfiles_index.h"

#include <cmath>
#include <limits>
#include <system_error>

#include "data/data_library_state.h"
#include "data/kxresultfiles_techniques.h"
#include "data/text_limits.h"
#include "platform/atomic_file_writer.h"
#include "platform/date_time.h"
#include "platform/errors.h"
#include "platform/number_text.h"

namespace {

// The highest field number in the text form. Field 1, the version, is handled apart, so the loops
// start at 2.
constexpr std::int32_t kFieldCount = 31;
// Both times go into the text with six decimals, so a time that has passed through the text, also
// by way of Assign, is rounded to that.
constexpr char kDateTimeFieldPattern[] = "0.000000";
constexpr char kDisplayDateTime[] = "yyyy/mm/dd hh:nn:ss";
constexpr char kRecordNumberPattern[] = "0000";
// The numbers a file name can carry in front of its base.
constexpr std::int32_t kRecordNumbers = 10000;

// Decides for the writer, the parser and the display whether a field lives in the text array or in
// a member of its own. A number taken out of this list needs a case in all three switches; without
// one, the writer leaves the field empty and the parser skips its token.
bool IsTextField(std::int32_t no) {
    switch (no) {
        case 2:
        case 3:
        case 7:
        case 9:
        case 10:
        case 15:
        case 18:  // clang-format off
        case 19: case 20: case 21: case 22: case 23:
        case 25: case 26: case 27: case 28: case 29: case 30: case 31:  // clang-format on
            return true;
        default:
            return false;
    }
}

// The enumerator's value is used directly as the index, and the loops index the same array by
// field number, so both have to stay equal.
std::size_t Slot(QRField field) { return static_cast<std::size_t>(field); }

// Commas separate the fields of the text form and line ends separate records in the list
// files; neither can be quoted, so they are replaced where a text is set.
std::string WithoutSeparators(std::string_view text) {
    // Each separator is replaced by exactly one character, so the length stays the same: "a,b"
    // becomes "a;b", and a CR LF pair becomes two blanks.
    std::string out(text);
    for (char& c : out) {
        if (c == ',')
            c = ';';
        else if (c == '\r' || c == '\n')
            c = ' ';
    }
    return out;
}

// Keeps the last four digits and pads with zeros: 7 gives "0007", 12345 gives "2345". Numbers that
// are 10000 apart therefore share a prefix.
std::string RecordNumber(std::int32_t sequenceNumber) {
    return platform::FormatFloat(kRecordNumberPattern, sequenceNumber % kRecordNumbers);
}

// Takes tokens from the front of a QR text: the text before the next comma, or, once no
// comma is left, the whole rest every time.
class TokenReader {
public:
    // Holds only a view, so the text has to outlive the reader.
    explicit TokenReader(std::string_view text) : rest_(text) {}

    // From "QR,1,x" the calls give "QR", "1", "x" and then "x" again. A text with too few fields
    // thus hands its last token to each remaining field, and number fields try to convert it.
    std::string_view Next() {
        const std::size_t comma = rest_.find(',');
        if (comma == std::string_view::npos) return rest_;
        const std::string_view token = rest_.substr(0, comma);
        rest_.remove_prefix(comma + 1);
        return token;
    }

private:
    std::string_view rest_;
};

// The range is checked while the value is still 64 bits wide, so the narrowing casts in the
// callers cannot wrap: 70000 for a word field throws instead of turning into 4464.
std::int64_t ReadInteger(std::string_view token, std::int64_t min, std::int64_t max) {
    const std::int64_t value = platform::StrToInt(token);
    if (value < min || value > max)
        throw platform::RangeError("index record value " + std::string(token) + " lies outside " +
                                   platform::IntToStr(min) + ".." + platform::IntToStr(max));
    return value;
}

std::int32_t ReadInt32(std::string_view token) {
    return static_cast<std::int32_t>(ReadInteger(token, std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max()));
}

std::uint16_t ReadWord(std::string_view token) {
    return static_cast<std::uint16_t>(ReadInteger(token, 0, 65535));
}

// A date the record can show: a value beyond a double or outside the years 1 to 9999 would
// only fail later, where the record is displayed or written back.
double ReadDateTime(std::string_view token) {
    const auto value = static_cast<double>(platform::StrToFloat(token));
    try {
        (void)platform::DecodeDateTime(value);
    } catch (const platform::DateError&) {
        // The date error becomes a RangeError, the same type that ReadInteger throws for a number
        // out of range, and the message quotes the token.
        throw platform::RangeError("index record date " + std::string(token) +
                                   " lies outside the years 1 to 9999");
    }
    return value;
}

}  // namespace

// The limit that SetText and ParseQRText both apply, so a text that was set and written is not cut
// further when read back. Text fields 30 and 31 lie outside the short range and get 64.
std::int32_t QRFieldCapacity(QRField field) {
    const auto no = static_cast<std::int32_t>(field);
    return no >= 19 && no <= 29 ? 32 : 64;
}

// Returns a reference into the record, so a later SetText or ParseQRText changes what the caller
// sees; copy it if the old value is needed.
const std::string& TD_QRobject::Text(QRField field) const { return texts_[Slot(field)]; }

// Changes the field only. QRText keeps its former content until GetQRText builds it anew.
void TD_QRobject::SetText(QRField field, std::string_view text) {
    texts_[Slot(field)] =
        CutToCharacters(WithoutSeparators(text), static_cast<std::size_t>(QRFieldCapacity(field)));
}

// Leaves Version, Path and FileName as they are. The texts are cleared first and three of them
// filled afterwards, so that order matters.
void TD_QRobject::SetDefaults() {
    StartTime = 40248.0;
    EndTime = 40248.01;
    SequenceNumber = 0;
    Reserved11 = 0;
    Channel = 1;
    ScanNumber = 1;
    ScanCountText = 0;
    Completion = 100;
    Group = 0;
    Technique = 0;
    Reserved24 = 0;
    for (std::string& text : texts_) text.clear();
    texts_[Slot(QRField::Project)] = "Project_A";
    texts_[Slot(QRField::Operator)] = "user";
    texts_[Slot(QRField::Serial)] = "000000";
    SaveCount = 0;
    ScanCount = 1;
    QRText.clear();
    Bookmarked = false;
}

// Not const, because the result is also kept in QRText. The version is written as a fixed 1,
// whatever Version holds. Each field puts its comma in front of its value, so an empty text still
// takes its place and the fields behind it keep their positions.
std::string TD_QRobject::GetQRText() {
    std::string text = "QR,1";
    for (std::int32_t no = 2; no <= kFieldCount; ++no) {
        text.push_back(',');
        if (IsTextField(no)) {
            text += texts_[static_cast<std::size_t>(no)];
            continue;
        }
        switch (no) {
            case 4:
                text += platform::IntToStr(SequenceNumber);
                break;
            case 5:
                text += platform::FormatFloat(kDateTimeFieldPattern, StartTime);
                break;
            case 6:
                text += platform::FormatFloat(kDateTimeFieldPattern, EndTime);
                break;
            case 8:
                text += platform::IntToStr(Completion);
                break;
            case 11:
                text += platform::IntToStr(Reserved11);
                break;
            case 12:
                text += platform::IntToStr(ScanCountText);
                break;
            case 13:
                text += platform::IntToStr(Channel);
                break;
            case 14:
                text += platform::IntToStr(ScanNumber);
                break;
            case 16:
                text += platform::IntToStr(Group);
                break;
            case 17:
                text += platform::IntToStr(Technique);
                break;
            case 24:
                text += platform::IntToStr(Reserved24);
                break;
            default:
                break;
        }
    }
    QRText = text;
    return text;
}

// Expects the fields in the order GetQRText writes them. The first token is skipped without
// comparing it, and tokens behind field 31 are ignored. Members that the text does not carry, such
// as Path and Bookmarked, come through unchanged with the copy.
void TD_QRobject::ParseQRText(std::string_view text) {
    // Read into a copy so that a bad token leaves every field as it was.
    TD_QRobject parsed = *this;
    TokenReader tokens(text);
    tokens.Next();  // "QR"
    parsed.Version = ReadInt32(tokens.Next());
    for (std::int32_t no = 2; no <= kFieldCount; ++no) {
        const std::string_view token = tokens.Next();
        if (IsTextField(no)) {
            // Next ends a token at the comma, so none can be inside it; only the capacity is
            // applied here.
            parsed.texts_[static_cast<std::size_t>(no)] = CutToCharacters(
                token, static_cast<std::size_t>(QRFieldCapacity(static_cast<QRField>(no))));
            continue;
        }
        switch (no) {
            case 4:
                parsed.SequenceNumber = ReadInt32(token);
                break;
            case 5:
                parsed.StartTime = ReadDateTime(token);
                break;
            case 6:
                parsed.EndTime = ReadDateTime(token);
                break;
            case 8:
                parsed.Completion = ReadWord(token);
                break;
            case 11:
                parsed.Reserved11 = ReadInt32(token);
                break;
            case 12:
                parsed.ScanCountText = ReadWord(token);
                break;
            case 13:
                parsed.Channel = ReadWord(token);
                break;
            case 14:
                parsed.ScanNumber = ReadWord(token);
                break;
            case 16:
                parsed.Group = ReadWord(token);
                break;
            case 17:
                parsed.Technique = ReadWord(token);
                break;
            case 24:
                parsed.Reserved24 = ReadWord(token);
                break;
            default:
                break;
        }
    }
    // Keeps the text exactly as given, which can differ from what GetQRText would build, for
    // example when a field was cut to its capacity.
    parsed.QRText = std::string(text);
    *this = std::move(parsed);
}

// Takes over just what the text form carries; the five members saved here remain this record's
// own. It also refreshes the other record's QRText, which is why that one is not const. If a value
// of the other record fails the parser's checks, the exception leaves this record's fields
// unchanged.
void TD_QRobject::Assign(TD_QRobject& other) {
    const std::string path = Path;
    const std::string fileName = FileName;
    const std::int32_t scanCount = ScanCount;
    const std::int32_t saveCount = SaveCount;
    const bool bookmarked = Bookmarked;
    ParseQRText(other.GetQRText());
    Path = path;
    FileName = fileName;
    ScanCount = scanCount;
    SaveCount = saveCount;
    Bookmarked = bookmarked;
}

// Ids up to 31 are the fields of the text form, ids from 101 on are derived values, and an unknown
// id gives an empty text. The result is for display and cannot be parsed back: completion 85 gives
// "85%", and the group appears by name.
std::string TD_QRobject::GetFieldText(std::int32_t id) const {
    if (id >= 2 && id <= kFieldCount && IsTextField(id))
        return texts_[static_cast<std::size_t>(id)];
    switch (id) {
        case 1:
            return platform::IntToStr(Version);
        case 4:
            return platform::IntToStr(SequenceNumber);
        case 5:
            return platform::FormatDateTime(kDisplayDateTime, StartTime);
        case 6:
            return platform::FormatDateTime(kDisplayDateTime, EndTime);
        case 8:
            return platform::IntToStr(Completion) + "%";
        case 11:
            return platform::IntToStr(Reserved11);
        case 12:
            return platform::IntToStr(ScanCountText);
        case 13:
            return platform::IntToStr(Channel);
        case 14:
            return platform::IntToStr(ScanNumber);
        case 16:
            return std::string(TechniqueGroupName(Group));
        case 17:
            return platform::IntToStr(Technique);
        case 24:
            return platform::IntToStr(Reserved24);
        case 101:
            // The number as it stands in file names: for 12345 this gives "2345", while id 4 gives
            // "12345".
            return RecordNumber(SequenceNumber);
        case 102:
            return Path;
        case 103:
            return CutToCharacters(Text(QRField::FileTag), 4);
        case 104:
            return std::string(TechniqueName(Group, Technique));
        case 105:
            return std::string(TechniqueShortName(Group, Technique));
        case 106:
            return platform::IntToStr(ScanCount);
        default:
            return {};
    }
}

// Gives the name without the number in front. Identifier "AB 12.3" contributes "AB12", since the
// blank and the dot are dropped before the cut to 4. The serial is not cut, and the channel is
// added only from 2 on.
std::string TD_QRobject::FileNameBase() const {
    // Every part that comes from a text goes through the same filter, so that no identifier,
    // title or serial read from a file can name another folder.
    std::string base = CleanName(4, Text(QRField::Identifier));
    base += TechniqueGroupName(Group);
    base += CleanName(8, Text(QRField::Description));
    base += CleanName(-1, Text(QRField::Serial));
    if (Channel > 1) base += platform::IntToStr(Channel);
    base += ".kdf";
    return base;
}

std::string TD_QRobject::FileNameFor(std::int32_t sequenceNumber) const {
    return RecordNumber(sequenceNumber) + FileNameBase();
}

// Tries the record's present number first. FileName receives the base without the number, while
// the returned name includes it. SequenceNumber may have moved on afterwards, so read it after the
// call. The name is only looked up, not reserved; ClaimFileName does that.
std::string TD_QRobject::MakeFileName(const std::filesystem::path& folder) {
    const std::string base = FileNameBase();
    FileName = base;

    DataLibraryState& state = ProgramDataLibraryState();
    std::string candidate = RecordNumber(SequenceNumber) + base;
    std::error_code error;
    // With the error code, exists does not throw but returns false on failure, so such a name
    // counts as free. The base can stay the same throughout because no part of it depends on
    // SequenceNumber.
    for (std::int32_t tried = 1; std::filesystem::exists(folder / candidate, error); ++tried) {
        // Reached with 10000 only after that many names were found to exist, the first one
        // included; this keeps the loop from running forever.
        if (tried == kRecordNumbers)
            throw platform::FileError("create", folder / base,
                                      "every one of the 10000 numbers in front of this name is "
                                      "taken (move older data files of the project elsewhere)");
        SequenceNumber = NextSequencecount(SequenceNumber);
        state.RaiseSequencecount();
        candidate = RecordNumber(SequenceNumber) + base;
    }
    return candidate;
}

// Ends with a claimed name or with the FileError that MakeFileName throws when it finds no free
// number. After a lost claim the number advances before the next look.
std::string TD_QRobject::ClaimFileName(const std::filesystem::path& folder) {
    for (;;) {
        std::string name = MakeFileName(folder);
        if (platform::ClaimNewFile(folder / name)) return name;
        // Another program took the name between the look and the claim.
        SequenceNumber = NextSequencecount(SequenceNumber);
        ProgramDataLibraryState().RaiseSequencecount();
    }
}

// Needs no look at the folder beforehand, because each call of DataSetFileName draws a new number
// from the counter.
std::string TD_QRobject::ClaimDataSetFileName(const std::filesystem::path& folder) {
    std::string name = DataSetFileName();
    while (!platform::ClaimNewFile(folder / name)) name = DataSetFileName();
    return name;
}

// Unlike MakeFileName, this replaces the record's number on every call, even the first, and leaves
// FileName alone. Number 17 gives "0017", then the start time as twelve digits, then ".kds".
std::string TD_QRobject::DataSetFileName() {
    SequenceNumber = ProgramDataLibraryState().RaiseSequencecount();
    return RecordNumber(SequenceNumber) + platform::FormatDateTime("yymmddhhnnss", StartTime) +
           ".kds";
}

// Drops blanks, line ends, dots and both slashes rather than replacing them, so "a/b.c" becomes
// "abc". The limit counts what is left after that.
std::string CleanName(std::int32_t maxLength, std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '\0':
            case '\t':
            case '\n':
            case '\r':  // clang-format off
            case ' ': case '.': case '/': case '\\':  // clang-format on
                break;
            default:
                kept.push_back(c);
        }
    }
    // A negative length means no limit. It has to be caught before the cast, which would turn it
    // into a huge unsigned value.
    if (maxLength < 0) return kept;
    return CutToCharacters(kept, static_cast<std::size_t>(maxLength));
}
