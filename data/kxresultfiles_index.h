#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// The text fields of an index record, by their field number in the text form. Fields 19..29
// hold at most 32 characters, the others 64.
enum class QRField : std::int32_t {
    Identifier = 2,  // records with equal identifiers are the same scan
    Reserved3 = 3,
    Operator = 7,
    Reserved9 = 9,
    Serial = 10,
    HardwareConfig = 15,
    Description = 18,  // the scan's title
    Summary1 = 19,
    Summary2 = 20,
    Summary3 = 21,
    Summary4 = 22,
    Summary5 = 23,  // the duration
    Reserved25 = 25,
    Reserved26 = 26,
    Reserved27 = 27,
    Reserved28 = 28,
    Reserved29 = 29,
    Project = 30,
    FileTag = 31,  // its first 4 characters are shown as the record number
};

// Capacity in characters of a text field.
std::int32_t QRFieldCapacity(QRField field);

// The index record of a data file or data set: who measured what, when, where and how many
// scans the file holds. It travels inside the data file as one comma-separated line, the
// "QR" text: "QR," then 31 fields ("1", then fields 2..31 in number order), integers in
// decimal, the two date-times with six decimals. Owned by its result or its reference list.
// GUI thread only.
//
// A comma, CR or LF in a text being set is replaced (comma by ';', CR and LF by a blank),
// since the text form cannot quote them; text read from a QR text is taken as it stands.
class TD_QRobject {
public:
    // Date-times are days since 1899-12-30 00:00 (local time).
    double StartTime = 0;
    double EndTime = 0;
    std::int32_t SequenceNumber = 0;
    std::int32_t Reserved11 = 0;
    std::uint16_t Channel = 0;
    std::uint16_t ScanNumber = 0;
    std::uint16_t ScanCountText = 0;  // field 12: the scan count as carried in the text
    std::uint16_t Completion = 0;     // percent
    std::uint16_t Group = 0;          // technique group 0..5
    std::uint16_t Technique = 0;      // technique 0..7 within the group
    std::uint16_t Reserved24 = 0;
    std::int32_t Version = 0;  // field 1 as read; always written as 1
    std::int32_t SaveCount = 0;
    std::int32_t ScanCount = 0;  // 1 data file, 0 method file, N data set
    std::string Path;            // full path of the file
    std::string FileName;        // the base name MakeFileName built
    std::string QRText;          // the text form last built or read
    bool Bookmarked = false;

    const std::string& Text(QRField field) const;
    // Cut to the field's capacity in characters; ',' CR LF replaced (see the class comment).
    void SetText(QRField field, std::string_view text);

    // 2010-03-11 00:00 to 00:14:24, sequence 0, channel 1, scan 1 of 1, 100 % complete,
    // project "Project_A", operator "user", serial "000000", other texts empty, SaveCount 0,
    // not bookmarked. Version, Path and FileName stay.
    void SetDefaults();

    // Builds the text form and keeps it in QRText.
    std::string GetQRText();
    // Keeps text in QRText and reads the fields from it. Tokens end at a comma; once no comma
    // is left the rest is every further token, so a short text repeats its last token. Throws
    // platform::ConvertError for a token that is not a number where one is due and
    // platform::RangeError for a number outside its field; the fields are then unchanged.
    void ParseQRText(std::string_view text);
    // Takes other's fields through its text form; Path, ScanCount, SaveCount, FileName and
    // Bookmarked stay.
    void Assign(TD_QRobject& other);

    // Display text of a field: 1..31 as above (5, 6 as "yyyy/mm/dd hh:nn:ss", 8 with "%",
    // 16 the group name), 101 the sequence number mod 10000 as "0000", 102 Path, 103 the
    // record number (FileTag's first 4 characters), 104 and 105 the technique's name and short
    // name, 106 ScanCount; "" for any other id. Throws platform::RangeError for a group or
    // technique outside the technique tables.
    std::string GetFieldText(std::int32_t id) const;

    // Name of a new data file in folder: the sequence number mod 10000 as "0000", the first 4
    // characters of the identifier, the group name, up to 8 characters of the description,
    // the serial, the channel when above 1, ".kdf" (folder characters and blanks left out of
    // the texts). While a file of that name exists, SequenceNumber and the program-wide
    // sequence counter both go up by one. FileName keeps the name without the number.
    // Throws platform::OverflowError when the sequence number would pass 2147483647.
    std::string MakeFileName(const std::filesystem::path& folder);
    // The name MakeFileName gives under sequenceNumber, whether or not a file has it.
    std::string FileNameFor(std::int32_t sequenceNumber) const;
    // MakeFileName, with the name then claimed in folder as an empty file
    // (platform::ClaimNewFile); when another program on the folder claimed it first, the
    // sequence numbers go up as for an existing file and the next name is tried. The caller
    // writes the data file over the claim, or removes the claim when it cannot. Throws
    // platform::FileError when nothing can be created in folder, and as MakeFileName.
    std::string ClaimFileName(const std::filesystem::path& folder);
    // Name of a new data set: raises the program-wide sequence counter, which becomes
    // SequenceNumber; "0000" number + StartTime as "yymmddhhnnss" + ".kds".
    std::string DataSetFileName();
    // DataSetFileName, tried until one is claimed in folder as ClaimFileName does.
    std::string ClaimDataSetFileName(const std::filesystem::path& folder);

private:
    // The name of a data file without its number in front.
    std::string FileNameBase() const;

    std::array<std::string, 32> texts_;  // by field number; only the text fields are used
};

// text without NUL, TAB, LF, CR, blank, '.', '/' and '\', cut to maxLength characters
// (maxLength < 0: not cut). Makes a text safe as part of a file name.
std::string CleanName(std::int32_t maxLength, std::string_view text);
