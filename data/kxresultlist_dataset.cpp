// Data sets (".kds") of a result list and data sets read as overlay curves.
#include <cstdint>
#include <string>

#include "data/data_library_state.h"
#include "data/kxresultlist.h"
#include "platform/atomic_file_writer.h"
#include "platform/byte_order.h"
#include "platform/number_text.h"
#include "platform/output_buffer.h"
#include "platform/text_encoding.h"

namespace fs = std::filesystem;

namespace {

// Header words 2 and 3 are written 0 and not read.
constexpr std::int32_t kDataSetVersion = 1;
// The least a result takes in a set: six segments of a size field and CR LF each.
constexpr std::int64_t kMinResultBytes = kDataSegmentCount * 6;

void AppendI32(std::string& out, std::int32_t value) {
    std::uint8_t bytes[4];
    platform::WriteI32Le(bytes, value);
    out.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// Gives "run.kds_3" for file run.kds and number 3; the extension stays in the name.
std::string SetCurveName(const fs::path& fileName, std::int32_t number) {
    return fileName.filename().string() + "_" + platform::IntToStr(number);
}

}  // namespace

// Sets position only once the header has passed its checks, so the caller can go straight on to
// read the summary's segments from there.
std::int32_t TkxResultlist::ReadDataSetHeader(std::string_view bytes, std::size_t& position,
                                              const fs::path& fileName) {
    if (bytes.size() < kDataHeaderBytes)
        throw DataFileError("cannot read '" + fileName.string() +
                            "': the data set header is incomplete");
    const auto* header = reinterpret_cast<const std::uint8_t*>(bytes.data());
    // The count is the fourth header word, hence byte offset 12. A stored 0 is read as one result.
    std::int32_t count = platform::ReadI32Le(header + 12);
    if (count == 0) count = 1;
    // The size check above keeps this unsigned subtraction from wrapping. With six segments of at
    // least 6 bytes, a result takes 36 bytes, so a count of 2 needs (2 + 1) * 36 = 108 bytes after
    // the header.
    const std::int64_t left = static_cast<std::int64_t>(bytes.size() - kDataHeaderBytes);
    // The summary and every result must fit in what follows, so a damaged count can neither
    // make the reader allocate results for data that is not there nor read past the end.
    if (count < 0 || (static_cast<std::int64_t>(count) + 1) * kMinResultBytes > left)
        throw DataFileError("cannot read '" + fileName.string() + "': the header names " +
                            platform::IntToStr(count) + " results, but only " +
                            platform::IntToStr(left) + " bytes follow");
    position = kDataHeaderBytes;
    return count;
}

// The count must equal the number of results that included accepts: it goes into the header before
// any result is visited, and the reader relies on it to know how many follow. Summary is rebuilt
// here as a side effect, with one point per written result.
void TkxResultlist::WriteDataSet(const fs::path& fileName, std::int32_t count,
                                 const std::function<bool(std::int32_t result)>& included,
                                 bool stampResults) {
    platform::AtomicFileWriter file(fileName);
    platform::OutputBuffer out(file);
    std::string& header = out.Text();
    AppendI32(header, kDataSetVersion);
    AppendI32(header, 0);
    AppendI32(header, 0);
    AppendI32(header, count);

    Summary.SetCount(count);
    // The summary's record starts as a copy of result 1's, whether or not result 1 is itself
    // included. Scan count, path and sequence number are then replaced, and this must happen
    // before the summary's segments are written.
    if (count >= 1) {
        TD_QRobject& record = Summary.IndexRecord;
        record.Assign(GetResult(1).IndexRecord);
        record.ScanCount = count;
        record.Path = fileName.string();
        record.SequenceNumber = ProgramDataLibraryState().Sequencecount();
    }
    // Points are numbered by written result, not by list position: with results 1 and 3 included,
    // result 3 supplies point 2.
    std::int32_t point = 0;
    for (std::int32_t i = 1; i <= Count(); ++i) {
        if (!included(i)) continue;
        ++point;
        const TD_result& result = GetResult(i);
        for (std::int32_t c = 1; c <= 3; ++c) Summary.Put(c, point, result.SummaryValues[c]);
    }
    DataRecord.WriteSegments(out, Summary);
    for (std::int32_t i = 1; i <= Count(); ++i) {
        if (!included(i)) continue;
        TD_result& result = GetResult(i);
        // Stamping precedes the write so that the stored record already names the set as its path.
        // Without it the results keep the paths they had.
        if (stampResults) {
            result.IndexRecord.Path = fileName.string();
            result.IndexRecord.SaveCount = Summary.IndexRecord.SaveCount;
        }
        DataRecord.WriteSegments(out, result);
    }
    // The buffer writes into the file, so it has to be finished before the file is committed.
    out.Finish();
    file.Commit();
}

fs::path TkxResultlist::SaveDataSet(const fs::path& fileName) {
    fs::path name = fileName;
    if (name.extension() == ".kdf") name.replace_extension(".kds");
    WriteDataSet(
        name, Count(), [](std::int32_t) { return true; }, true);
    return name;
}

void TkxResultlist::SaveCheckedAsDataSet(const fs::path& fileName, const IScanListView& box) {
    const auto checked = [&box](std::int32_t i) {
        // Results beyond the items of the box count as unchecked, and the box is not asked about
        // them.
        return i - 1 < box.ItemCount() && box.IsChecked(i - 1);
    };
    std::int32_t count = 0;
    for (std::int32_t i = 1; i <= Count(); ++i)
        if (checked(i)) ++count;
    if (count == 0) return;
    fs::path name = fileName;
    if (name.extension() == ".kdf") name.replace_extension(".kds");
    WriteDataSet(name, count, checked, false);
}

// Reads the segments in file order: the summary, then each result. Every result is made current
// before it is filled, because SetupIndexRecord works on the current result.
void TkxResultlist::LoadDataSet(const fs::path& fileName, bool replace) {
    const std::string bytes = platform::ReadFileBytes(fileName);
    std::size_t position = 0;
    const std::int32_t count = ReadDataSetHeader(bytes, position, fileName);
    std::int32_t base = 0;
    if (replace)
        Clear();
    else
        base = Count();

    DataRecord.ReadSegments(bytes, position, Summary, fileName.string());
    SetupRecordFromFile(Summary, fileName);
    // Set after the record has been set up, so that the count from the header is the one that
    // stands.
    Summary.IndexRecord.ScanCount = count;

    for (std::int32_t i = 1; i <= count; ++i) {
        // Appending a set of two to a list of three gives the numbers 4 and 5, which also end the
        // curve names. With replace, base is 0 and numbering starts at 1.
        const std::int32_t number = base + i;
        if (i > 1) {
            EnsureCount(number);
            RefreshScanList();
        }
        SetCurrent(number);
        if (resultContainer_ != nullptr) resultContainer_->SelectLine(number);
        TD_result& result = GetCurrentResult();
        DataRecord.ReadSegments(bytes, position, result, fileName.string());
        // TakeDataOptions below reads the options from CurrentMethod, so the method has to be
        // copied first. After the loop CurrentMethod is that of the last result loaded, and
        // ApplyMethodSettings works from it.
        CurrentMethod.Assign(result.MethodSet);
        SetupIndexRecord(fileName);
        TakeDataOptions(result);
        result.Name = SetCurveName(fileName, number);
    }

    // Taken before SetCount changes it. Results without a point in the stored summary get zeros:
    // with two results and one summary point, the second has all three values 0.
    const std::int32_t summaryPoints = Summary.Count();
    Summary.SetCount(Count());
    for (std::int32_t i = 1; i <= count; ++i) {
        TD_result& result = GetResult(base + i);
        for (std::int32_t c = 1; c <= 3; ++c)
            result.SummaryValues[c] = i <= summaryPoints ? Summary.Get(c, i) : 0;
    }
    ApplyMethodSettings();
    NotifyContainers();
    RefreshScanList();
}

void TkxResultlist::LoadDataSetAsOverlay(const fs::path& fileName, TZtContainer& container,
                                         Tmethodparameters* method) {
    // Any other extension returns without an error and leaves the container and method as they
    // were.
    if (fileName.extension() != ".kds") return;
    const std::string bytes = platform::ReadFileBytes(fileName);
    std::size_t position = 0;
    const std::int32_t count = ReadDataSetHeader(bytes, position, fileName);
    TD_result scratch(this);
    if (container.LineCount() == 1 && container.GetLine(1)->Count() == 0) container.DeleteLine(1);
    const std::int32_t base = container.LineCount();
    // The summary stands ahead of the results, so it must be read to move position to the first of
    // them.
    DataRecord.ReadSegments(bytes, position, Summary, fileName.string());
    for (std::int32_t i = 1; i <= count; ++i) {
        container.SelectLine(base + i);
        DataRecord.ReadSegments(bytes, position, scratch, fileName.string());
        if (i == 1 && method != nullptr) method->Assign(scratch.MethodSet);
        TZtLine& curve = *container.GetLine(base + i);
        // The one scratch result is read into again for each curve, so its data has to be handed
        // over before the next pass.
        curve.Assign(scratch);
        curve.Name = SetCurveName(fileName, i);
    }
    Summary.SetCount(Count());
}
