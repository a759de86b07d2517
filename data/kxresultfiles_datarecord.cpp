/*
 * Reads and writes the data file format: a fixed header, then six segments, each a size, CR LF and
 * a payload. Tkdatarecord owns the segment objects and walks them in order; each object stands for
 * one part of a TD_result. Saving goes through WriteSegments and AppendSegment, loading through
 * ReadSegmentRange, whether the bytes come from a file or a stream. A load works directly on the
 * given result, so one that fails partway leaves the parts from earlier segments changed.
 * HeaderIn, HeaderOut and LastUnreadLines carry state between calls.
 */
#include "data/kxresultfiles_datarecord.h"

#include <functional>
#include <system_error>

#include "data/datahandoptions.h"
#include "data/kxresultfiles_result.h"
#include "parameters/g_parametersets.h"
#include "parameters/method_text.h"
#include "platform/atomic_file_writer.h"
#include "platform/byte_order.h"
#include "platform/message_sink.h"
#include "platform/number_text.h"
#include "platform/output_buffer.h"
#include "platform/text_encoding.h"

namespace {

namespace fs = std::filesystem;

constexpr char kLineEnd[] = "\r\n";
constexpr std::size_t kBinarySizeBytes = 4;
constexpr std::size_t kTextSizeBytes = 8;
constexpr char kStreamSource[] = "stream";

// The analysis sets a data file can hold, by the name in their text's first line. The first
// row is what a text without a known name gets.
struct AnalysisClass {
    std::string_view name;
    std::unique_ptr<Tanalysisparameters> (*make)();
};

template <class T>
std::unique_ptr<Tanalysisparameters> Make() {
    return std::make_unique<T>();
}

// Text whose name has no row here is read into the result's present set, or into the first row's
// class when there is none.
constexpr AnalysisClass kAnalysisClasses[] = {
    {"Impedance", &Make<Timpedanceanalysisparameters>},
    {"Peakanalysis", &Make<Tpeakanalysisparameters>},
    {"Endpointanalysis", &Make<Tendpointanalysisparameters>},
    {"Corrosion", &Make<Tcorrosionanalysisparameters>},
    {"SolarCell", &Make<Tsolarcellanalysisparameters>},
};

const AnalysisClass* FindAnalysisClass(std::string_view name) {
    for (const AnalysisClass& c : kAnalysisClasses)
        if (c.name == name) return &c;
    return nullptr;
}

void LoadSetText(Tmethodparameters& set, std::string_view payload) { set.LoadFromStream(payload); }

void AppendSetText(platform::OutputBuffer& out, Tmethodparameters& set) {
    std::string text;
    set.SaveToStream(text);
    out.Text() += text;
}

// The segment's size, CR LF and its payload. The payload is written behind room for its
// size, filled in once known, so that it can go out as it is made.
void AppendSegment(platform::OutputBuffer& out, Tksegmentdata& segment, TD_result& result) {
    // Noted before the placeholder goes in, because Overwrite needs the place of the size itself.
    const std::uint64_t sizeAt = out.Position();
    out.Text().append(kBinarySizeBytes, '\0');
    out.Text() += kLineEnd;
    // Taken behind the CR LF, so the size counts the payload alone: 300 bytes are stored as 2C 01
    // 00 00 in hex.
    const std::uint64_t start = out.Position();
    segment.WriteToStream(out, result);
    std::uint8_t size[kBinarySizeBytes];
    platform::WriteI32Le(size, static_cast<std::int32_t>(out.Position() - start));
    out.Overwrite(sizeAt, {reinterpret_cast<const char*>(size), sizeof size});
}

[[noreturn]] void Damaged(const std::string& source, const std::string& what) {
    throw DataFileError("cannot read '" + source + "': " + what);
}

// Both bytes must lie inside the data, so a true result also proves that everything before them is
// there.
bool LineEndAt(std::string_view bytes, std::size_t at) {
    return at + 1 < bytes.size() && bytes[at] == '\r' && bytes[at + 1] == '\n';
}

// The payload size at position, in the binary form (4 bytes and CR LF) or the older text
// form (8 characters and CR LF); position moves behind the CR LF. Empty when neither form
// stands there.
bool ReadSegmentSize(std::string_view bytes, std::size_t& position, std::int32_t& size) {
    // The binary form is tried first. A text size such as "     300" cannot be taken for it,
    // having a digit or blank where the CR would stand.
    if (LineEndAt(bytes, position + kBinarySizeBytes)) {
        size = platform::ReadI32Le(reinterpret_cast<const std::uint8_t*>(bytes.data()) + position);
        position += kBinarySizeBytes + 2;
        return true;
    }
    if (!LineEndAt(bytes, position + kTextSizeBytes)) return false;
    // Blanks on either side are allowed: "     300" has its first digit at 5 and is cut to "300".
    // Eight blanks are refused.
    std::string_view text = bytes.substr(position, kTextSizeBytes);
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return false;
    text.remove_prefix(first);
    text = text.substr(0, text.find_last_not_of(' ') + 1);
    std::int64_t value = 0;
    if (!platform::TryStrToIntDecimal(text, value)) return false;
    size = static_cast<std::int32_t>(value);  // 8 digits always fit
    position += kTextSizeBytes + 2;
    return true;
}

std::string FileNameOnly(const fs::path& fileName) { return fileName.filename().string(); }

// Two accessors made from one member pointer, for a changing and a const result, so that
// SetTextSegment serves the option, operational and method sets alike.
template <auto member>
constexpr SetTextSegment::SetOf SetOfMember = {
    [](TD_result& result) -> Tmethodparameters& { return result.*member; },
    [](const TD_result& result) -> const Tmethodparameters& { return result.*member; },
};

}  // namespace

// Defaults for a segment with nothing to store: it is written with size 0, which ReadSegmentRange
// skips.
void Tksegmentdata::WriteToStream(platform::OutputBuffer&, TD_result&) {}
void Tksegmentdata::ReadFromStream(std::string_view, TD_result&) {}
std::int32_t Tksegmentdata::UnreadLines(const TD_result&) const { return 0; }

void SetTextSegment::WriteToStream(platform::OutputBuffer& payload, TD_result& result) {
    AppendSetText(payload, setOf_.set(result));
}

void SetTextSegment::ReadFromStream(std::string_view payload, TD_result& result) {
    LoadSetText(setOf_.set(result), payload);
}

std::int32_t SetTextSegment::UnreadLines(const TD_result& result) const {
    return setOf_.constSet(result).UnreadLines;
}

Tkoptiondata::Tkoptiondata() : SetTextSegment(SetOfMember<&TD_result::OptionSet>) {}

void Tkoptiondata::WriteToStream(platform::OutputBuffer& payload, TD_result& result) {
    // The index record travels inside the option set: its text goes into "QR" before the set is
    // written, and ClassifyFile gets it from there. Saving therefore changes the result's option
    // set.
    result.OptionSet.RebuildIndex();
    result.OptionSet.ParamByName("QR").Working.Text = result.IndexRecord.GetQRText();
    SetTextSegment::WriteToStream(payload, result);
}

Tkoperationaldata::Tkoperationaldata() : SetTextSegment(SetOfMember<&TD_result::OperationalSet>) {}

Tkmethoddata::Tkmethoddata() : SetTextSegment(SetOfMember<&TD_result::MethodSet>) {}

void Tkresultdata::WriteToStream(platform::OutputBuffer& payload, TD_result& result) {
    result.WriteDataObjects(payload);
}

void Tkresultdata::ReadFromStream(std::string_view payload, TD_result& result) {
    result.ReadDataObjects(payload);
}

void Tkanalysisdata::WriteToStream(platform::OutputBuffer& payload, TD_result& result) {
    // Without a set the payload is empty and the size 0, so loading leaves the target's analysis
    // set untouched.
    if (result.AnalysisSet) AppendSetText(payload, *result.AnalysisSet);
}

void Tkanalysisdata::ReadFromStream(std::string_view payload, TD_result& result) {
    const std::string named = AnalysisTypeOfText(payload);
    const AnalysisClass* wanted = FindAnalysisClass(named);
    // The present set object is reused when its type matches or the text names no known class.
    // With a Corrosion set, text named Corrosion keeps it, while text named SolarCell replaces it
    // by a new Tsolarcellanalysisparameters.
    const bool keep = result.AnalysisSet && (!wanted || result.AnalysisSet->AnalysisType == named);
    if (!keep) result.AnalysisSet = (wanted ? wanted : &kAnalysisClasses[0])->make();
    LoadSetText(*result.AnalysisSet, payload);
}

std::int32_t Tkanalysisdata::UnreadLines(const TD_result& result) const {
    return result.AnalysisSet ? result.AnalysisSet->UnreadLines : 0;
}

Tkdatarecord::Tkdatarecord() {
    // This is the order of the segments in the file. Changing it would make existing files
    // misread, and LoadMethodOnly counts on options, operational and method being the first three.
    segments_[0] = std::make_unique<Tkoptiondata>();
    segments_[1] = std::make_unique<Tkoperationaldata>();
    segments_[2] = std::make_unique<Tkmethoddata>();
    segments_[3] = std::make_unique<Tkresultdata>();
    segments_[4] = std::make_unique<Tkanalysisdata>();
    segments_[5] = std::make_unique<Tkremarkdata>();
}

Tkdatarecord::~Tkdatarecord() = default;

void Tkdatarecord::SaveToFile(const fs::path& fileName, TD_result& result) {
    result.Name = FileNameOnly(fileName);
    platform::AtomicFileWriter file(fileName);
    platform::OutputBuffer out(file);
    // HeaderOut goes out as it stands, so its contents must be set before saving.
    out.Text().append(reinterpret_cast<const char*>(HeaderOut.data()), HeaderOut.size());
    WriteSegments(out, result);
    out.Finish();
    file.Commit();
}

void Tkdatarecord::SaveToStream(std::string& stream, TD_result& result) {
    stream.assign(reinterpret_cast<const char*>(HeaderOut.data()), HeaderOut.size());
    WriteSegments(stream, result);
}

void Tkdatarecord::WriteSegments(std::string& stream, TD_result& result) {
    platform::OutputBuffer out(stream);
    WriteSegments(out, result);
}

void Tkdatarecord::WriteSegments(platform::OutputBuffer& out, TD_result& result) {
    for (const auto& segment : segments_) AppendSegment(out, *segment, result);
}

void Tkdatarecord::LoadFromFile(const fs::path& fileName, TD_result& result,
                                platform::IMessageSink* report) {
    const std::string bytes = platform::ReadFileBytes(fileName);
    ReadRecord(bytes, result, kDataSegmentCount, fileName.string());
    // Reached after a complete read, so a load that throws leaves the name as it was.
    result.Name = FileNameOnly(fileName);
    result.OptionSet.RebuildIndex();
    if (!report || LastUnreadLines <= 0) return;
    // Appended in turn: the same text as a chain of "+" starting from a literal, which
    // GCC 12 misreads as an overlapping copy (-Wrestrict) in release builds.
    std::string message = "'";
    message.append(fileName.string())
        .append("': ")
        .append(platform::IntToStr(LastUnreadLines))
        .append(
            " parameter lines were not recognised and were left out; the file may come "
            "from another program version");
    report->ShowMessage(platform::MessageKind::Warning, message);
}

void Tkdatarecord::LoadMethodOnly(const fs::path& fileName, TD_result& result) {
    const std::string bytes = platform::ReadFileBytes(fileName);
    // Stops after options, operational and method, so damage in the later segments is not detected
    // here.
    ReadRecord(bytes, result, 3, fileName.string());
    result.Name = FileNameOnly(fileName);
    result.OptionSet.RebuildIndex();
}

void Tkdatarecord::LoadFromStream(std::string_view stream, TD_result& result) {
    // Unlike LoadFromFile, this neither sets the result's name nor rebuilds the option index.
    ReadRecord(stream, result, kDataSegmentCount, kStreamSource);
}

void Tkdatarecord::ReadSegments(std::string_view stream, std::size_t& position, TD_result& result,
                                const std::string& source) {
    // For segments without a header in front; position ends behind the last one, where the caller
    // can read on.
    LastUnreadLines = 0;
    ReadSegmentRange(stream, position, result, kDataSegmentCount, source);
}

void Tkdatarecord::ReadRecord(std::string_view bytes, TD_result& result, std::int32_t segments,
                              const std::string& source) {
    LastUnreadLines = 0;
    if (bytes.size() < kDataHeaderBytes)
        Damaged(source, "the data ends inside its " + platform::IntToStr(kDataHeaderBytes) +
                            "-byte header (" + platform::IntToStr(bytes.size()) + " bytes)");
    for (std::size_t i = 0; i < kDataHeaderBytes; ++i)
        HeaderIn[i] = static_cast<std::uint8_t>(bytes[i]);
    std::size_t position = kDataHeaderBytes;
    ReadSegmentRange(bytes, position, result, segments, source);
}

void Tkdatarecord::ReadSegmentRange(std::string_view stream, std::size_t& position,
                                    TD_result& result, std::int32_t segments,
                                    const std::string& source) {
    for (std::int32_t n = 1; n <= segments; ++n) {
        Tksegmentdata& segment = *segments_[static_cast<std::size_t>(n - 1)];
        // Built before the size is read, since that moves position: messages give the byte where
        // the size field starts.
        const std::string where = "segment " + platform::IntToStr(n) + " (" + segment.What() +
                                  ") at byte " +
                                  platform::IntToStr(static_cast<std::int64_t>(position));
        std::int32_t size = 0;
        if (!ReadSegmentSize(stream, position, size)) {
            // From the plainest case to the vaguest: no bytes left, fewer than the 6 of the
            // shorter size form, or enough bytes that are no size.
            if (position >= stream.size()) Damaged(source, "the data ends before " + where);
            if (stream.size() - position < kBinarySizeBytes + 2)
                Damaged(source, "the data ends inside the size of " + where);
            Damaged(source, where + " has no valid size; the file is damaged");
        }
        // A negative size is treated as empty too, so the casts below work on a positive value.
        if (size <= 0) continue;  // that part of the result stays as it was
        const std::size_t left = stream.size() - position;
        // Comparing with what is left avoids adding the size to position, so a huge size cannot
        // overflow.
        if (static_cast<std::size_t>(size) > left)
            Damaged(source, where + " needs " + platform::IntToStr(size) + " bytes but only " +
                                platform::IntToStr(static_cast<std::int64_t>(left)) +
                                " are left; the file is truncated or damaged");
        const std::string_view payload = stream.substr(position, static_cast<std::size_t>(size));
        // Moves by the stated size however much the segment uses, so the next size is looked for
        // in the right place.
        position += static_cast<std::size_t>(size);
        try {
            segment.ReadFromStream(payload, result);
        } catch (const std::exception& e) {
            Damaged(source, where + ": " + e.what());
        }
        // Added for segments read in this load; a skipped one may still hold the count of an
        // earlier load.
        LastUnreadLines += segment.UnreadLines(result);
    }
}

void Tkdatarecord::ReadLineFromFile(const fs::path& fileName, TZtLine& curve,
                                    Tmethodparameters* method) {
    // The file goes into a scratch result, so curve and method stay untouched when reading fails.
    TD_result scratch;
    LoadFromFile(fileName, scratch);
    curve.Assign(scratch);
    if (!method) return;
    method->Assign(scratch.MethodSet);
    method->RebuildIndex();
    if (!method->Exists("Data Options")) return;
    curve.SetDataOption(1, method->ParamByName("Data Options.E_correction").Working.Value);
    curve.SetDataOption(2, method->ParamByName("Data Options.Area").Working.Value);
    curve.SetDataOption(3, method->ParamByName("Data Options.Cap0").Working.Value);
}

void Tkdatarecord::ReadLineFromStream(std::string_view stream, TZtLine& curve) {
    TD_result scratch;
    LoadFromStream(stream, scratch);
    curve.Assign(scratch);
}

void Tkdatarecord::LoadMethodFromFile(const fs::path& fileName, Tmethodparameters& method) {
    TD_result scratch;
    // Read under the target's rules of use, so that the parameters the file's technique uses
    // (its level list, its stages) are in use and taken over.
    scratch.MethodSet.OnChange = method.OnChange;
    // A full load although the method alone is used, so damage elsewhere in the file fails this
    // too.
    LoadFromFile(fileName, scratch);
    method.AssignByName(scratch.MethodSet);
}

void Tkdatarecord::SaveCsvFile(const fs::path& fileName, TD_result& result) {
    fs::path name = fileName;
    const std::string text = fileName.string();
    // The last letter decides: run.dat becomes run.tmp, run.kdf becomes run.csv. The empty test
    // guards back().
    name.replace_extension(!text.empty() && text.back() == 't' ? ".tmp" : ".csv");
    std::string csv;
    result.WriteCsv(csv);
    platform::WriteFileAtomically(name, csv);
}

void Tkdatarecord::AppendCsvFile(const fs::path& fileName, TD_result& result) {
    fs::path name = fileName;
    name.replace_extension(".csv");
    // AppendCsv moves this count on before the file is written. Remembering the old value lets a
    // failed write put it back, so the next call offers the same rows again.
    const std::int32_t written = result.CsvRowsWritten;
    std::string csv;
    result.AppendCsv(csv);
    try {
        platform::AppendToFile(name, csv);
    } catch (...) {
        result.CsvRowsWritten = written;  // the points were not written after all
        throw;
    }
}

void Tkdatarecord::ExportTextTable(const fs::path& fileName, TD_result& result) {
    // The table is built in full before the file is touched, so an error while making it leaves an
    // earlier file in place.
    std::string table;
    result.WriteTextTable(table, ProgramDataHandlingOptions().Exporttimestamp());
    platform::WriteFileAtomically(fileName, table);
}

void Tkdatarecord::ImportTextFile(const fs::path& fileName, TD_result& result) {
    ImportText(fileName, result);
}
