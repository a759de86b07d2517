#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/errors.h"

class TD_result;
class TZtLine;
class Tmethodparameters;
namespace platform {
class IMessageSink;
class OutputBuffer;
}  // namespace platform

// A data file or data stream that is damaged or truncated: "cannot read '<path>': <what>".
class DataFileError : public platform::FileError {
public:
    explicit DataFileError(const std::string& message) : platform::FileError(message) {}
};

// One segment of a data file: writes and reads its part of a result as a payload.
class Tksegmentdata {
public:
    virtual ~Tksegmentdata() = default;
    // Appends the payload (nothing in the base).
    virtual void WriteToStream(platform::OutputBuffer& payload, TD_result& result);
    // Reads a payload of at least one byte (nothing in the base).
    virtual void ReadFromStream(std::string_view payload, TD_result& result);
    // Lines of the payload read last that no parameter took; 0 for segments without
    // parameter text.
    virtual std::int32_t UnreadLines(const TD_result& result) const;
    // What the segment holds, for messages ("method", "data objects", ...).
    virtual const char* What() const = 0;
};

// Segments 1 to 3: one of the result's parameter sets as method-file text.
class SetTextSegment : public Tksegmentdata {
public:
    void WriteToStream(platform::OutputBuffer& payload, TD_result& result) override;
    void ReadFromStream(std::string_view payload, TD_result& result) override;
    std::int32_t UnreadLines(const TD_result& result) const override;

    // The segment's set in a result, both ways naming the same member.
    struct SetOf {
        Tmethodparameters& (*set)(TD_result& result);
        const Tmethodparameters& (*constSet)(const TD_result& result);
    };

protected:
    explicit SetTextSegment(SetOf setOf) : setOf_(setOf) {}

private:
    SetOf setOf_;
};

// Segment 1: the option set; the index record's text goes in as its "QR" value.
class Tkoptiondata : public SetTextSegment {
public:
    Tkoptiondata();
    void WriteToStream(platform::OutputBuffer& payload, TD_result& result) override;
    const char* What() const override { return "options"; }
};

// Segment 2: the operational set.
class Tkoperationaldata : public SetTextSegment {
public:
    Tkoperationaldata();
    const char* What() const override { return "operational values"; }
};

// Segment 3: the method.
class Tkmethoddata : public SetTextSegment {
public:
    Tkmethoddata();
    const char* What() const override { return "method"; }
};

// Segment 4: the "Data Objects" section.
class Tkresultdata : public Tksegmentdata {
public:
    void WriteToStream(platform::OutputBuffer& payload, TD_result& result) override;
    void ReadFromStream(std::string_view payload, TD_result& result) override;
    const char* What() const override { return "data objects"; }
};

// Segment 5: the analysis set when there is one. Reading makes the set of the analysis its
// text names ("AnalysisType=" first line); an impedance set when the text names none or an
// unknown one. A set the result already has is kept when the text names no other analysis.
class Tkanalysisdata : public Tksegmentdata {
public:
    void WriteToStream(platform::OutputBuffer& payload, TD_result& result) override;
    void ReadFromStream(std::string_view payload, TD_result& result) override;
    std::int32_t UnreadLines(const TD_result& result) const override;
    const char* What() const override { return "analysis"; }
};

// Segment 6: reserved, always empty.
class Tkremarkdata : public Tksegmentdata {
public:
    const char* What() const override { return "remarks"; }
};

inline constexpr std::size_t kDataHeaderBytes = 16;
inline constexpr std::int32_t kDataSegmentCount = 6;

// Writes and reads one result as a data file (".kdf") or a stream of the same form: a 16-byte
// header, then six segments, each a 32-bit little-endian payload size, CR LF and the payload.
// Older files give a size as 8 characters of decimal text instead; each segment's form is
// recognised on its own. Reading checks every size against the bytes left before it reads,
// so a damaged or truncated file gives DataFileError naming the file and the segment; the
// segments read before the fault stay in the result. Owned by its result list. GUI thread
// only.
class Tkdatarecord {
public:
    Tkdatarecord();
    ~Tkdatarecord();
    Tkdatarecord(const Tkdatarecord&) = delete;
    Tkdatarecord& operator=(const Tkdatarecord&) = delete;

    std::array<std::uint8_t, kDataHeaderBytes> HeaderOut{};  // nothing sets it: zeros
    std::array<std::uint8_t, kDataHeaderBytes> HeaderIn{};   // the header read last
    // Lines of the parameter segments read last that no parameter took.
    std::int32_t LastUnreadLines = 0;

    // result's Name := the file name without folder; writes through a temporary file as the
    // segments are made, so a failure keeps the old file and no image of the whole file is
    // held in memory. Throws platform::FileError.
    void SaveToFile(const std::filesystem::path& fileName, TD_result& result);
    // stream := header and the six segments.
    void SaveToStream(std::string& stream, TD_result& result);
    // Appends the six segments (data sets).
    void WriteSegments(std::string& stream, TD_result& result);
    void WriteSegments(platform::OutputBuffer& out, TD_result& result);

    // Reads the whole file into result, then result's Name := the file name without folder.
    // When report is given and some parameter lines were not taken, tells it once (a load the
    // user asked for; scans and classifications give none). Throws platform::FileError when
    // the file cannot be read, DataFileError when it is damaged, ETD_dataerror (wrapped in
    // DataFileError) for an unknown data object.
    void LoadFromFile(const std::filesystem::path& fileName, TD_result& result,
                      platform::IMessageSink* report = nullptr);
    // Segments 1..3 only (options with the index record's text, operational values, method);
    // points and curve lists stay.
    void LoadMethodOnly(const std::filesystem::path& fileName, TD_result& result);
    // Header and six segments from the start of stream; errors name the source as "stream".
    void LoadFromStream(std::string_view stream, TD_result& result);
    // Six segments from position on (data sets); position ends behind them. source names the
    // file in errors.
    void ReadSegments(std::string_view stream, std::size_t& position, TD_result& result,
                      const std::string& source);

    // Reads the file into a scratch result and copies its curve into curve; with method, also
    // its method, and the curve's data options from the method's "Data Options" group.
    void ReadLineFromFile(const std::filesystem::path& fileName, TZtLine& curve,
                          Tmethodparameters* method);
    void ReadLineFromStream(std::string_view stream, TZtLine& curve);
    // Takes the file's method parameter by parameter, so parameters the file lacks stay.
    void LoadMethodFromFile(const std::filesystem::path& fileName, Tmethodparameters& method);

    // All points as CSV; the name's extension becomes ".tmp" when its last character is "t"
    // (callers append "t" to a data-file name for that), else ".csv".
    void SaveCsvFile(const std::filesystem::path& fileName, TD_result& result);
    // Appends the points CsvRowsWritten+1..Count at the end of "<name>.csv", creating it when
    // missing, and advances CsvRowsWritten. Throws platform::FileError; CsvRowsWritten then
    // stays, and bytes written before the failure stay in the file.
    void AppendCsvFile(const std::filesystem::path& fileName, TD_result& result);
    // The text table under the name as given; the time stamp line when the data-handling
    // option Exporttimestamp is on.
    void ExportTextTable(const std::filesystem::path& fileName, TD_result& result);
    // A blank- or tab-separated text file into the result's points.
    void ImportTextFile(const std::filesystem::path& fileName, TD_result& result);

private:
    // Reads the header and the first `segments` segments of a whole file or stream.
    void ReadRecord(std::string_view bytes, TD_result& result, std::int32_t segments,
                    const std::string& source);
    void ReadSegmentRange(std::string_view stream, std::size_t& position, TD_result& result,
                          std::int32_t segments, const std::string& source);

    std::array<std::unique_ptr<Tksegmentdata>, kDataSegmentCount> segments_;
};
