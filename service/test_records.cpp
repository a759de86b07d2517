/*
 * Gathers what a test run produces and turns it into a numbered result file and back. BeginTestRun
 * and EndTestRun stamp the operational parameters and copy the instrument's record; SaveResults
 * streams the parameters, items and scans, puts a header with their sizes in front and appends the
 * record copy. LoadResults checks the header and all lengths before it replaces anything. The
 * Started and Loaded flags, shared by these steps, decide whether SaveIfStarted writes at all.
 */
#include "service/test_records.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <exception>
#include <string>
#include <system_error>

#include "instrument/envoptionfile.h"
#include "parameters/method_text.h"
#include "parameters/service_test_sets.h"
#include "platform/atomic_file_writer.h"
#include "platform/byte_order.h"
#include "platform/date_time.h"
#include "platform/number_text.h"
#include "platform/text_encoding.h"

namespace {

constexpr std::uint32_t kRecordBytes32 = static_cast<std::uint32_t>(Ttestdata::kRecordBytes);

// Puts the low byte first whatever the machine's own order. The count is passed to append because
// the bytes may contain zeros, at which a plain C string would end.
void PutU32(std::string& stream, std::uint32_t value) {
    std::uint8_t bytes[4];
    platform::WriteU32Le(bytes, value);
    stream.append(reinterpret_cast<const char*>(bytes), 4);
}

// Whether the file still holds these bytes; a file gone or unreadable does not.
bool FileHolds(const std::filesystem::path& path, const std::string& bytes) {
    try {
        return platform::ReadFileBytes(path) == bytes;
    } catch (const std::exception&) {
        // A failed read counts as a mismatch rather than an error, so SaveResults goes on to write
        // a new file.
        return false;
    }
}

std::uint32_t Size32(std::size_t size) {
    // Sizes are stored in 32 bits; without this check a larger section would be written with a
    // truncated length and could not be read back.
    if (size > 0xFFFFFFFFu) throw std::length_error("test record section beyond 4 GB");
    return static_cast<std::uint32_t>(size);
}

std::string Text(std::span<const std::uint8_t> bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// A measurement that could not be worked out (a reading of 0 divided by) is saved as "NAN",
// "INF" or "-INF", which a parameter's value text does not take: those values are put back
// here, so that a loaded record shows what was measured rather than the item's default.
void TakeNonFiniteValues(Tmethodparameters& set, std::string_view text) {
    ForEachLine(text, [&set](std::string_view line) {
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) return;
        long double value = 0;
        // Finite values are skipped because the ordinary parameter read has already taken them.
        if (!platform::TryStrToFloatOrSpecial(line.substr(equals + 1), value) ||
            std::isfinite(value))
            return;
        const std::int32_t at = set.IndexOfName(line.substr(0, equals));
        // IndexOfName counts from 1, so anything below 1 is no match, and PathIndex, which counts
        // from 0, is read one place lower.
        if (at < 1) return;
        Tmethodparameter* parameter = set.PathIndex[static_cast<std::size_t>(at - 1)].Object;
        if (parameter != nullptr && parameter->Working.Kind == ParameterKind::Float)
            parameter->Working.Value = static_cast<double>(value);
    });
}

// A 32-bit length and then that many bytes, both checked against what is left of the block.
std::span<const std::uint8_t> LengthAndBytes(platform::ByteReader& reader, std::string_view what) {
    if (reader.Remaining() < 4)
        throw std::invalid_argument(std::string(what) + " length runs past the end");
    const std::uint32_t length = reader.GetU32();
    // The length is compared with the bytes left instead of being added to a position, so a huge
    // value cannot overflow. In a 10-byte block whose length word says 20, 6 bytes remain after
    // that word and the block is refused.
    if (length > reader.Remaining())
        throw std::invalid_argument(std::string(what) + " of " + platform::IntToStr(length) +
                                    " bytes runs past the end (" +
                                    platform::IntToStr(reader.Remaining()) + " bytes left)");
    return reader.GetBytes(length);
}

struct ParsedScan {
    std::string name;
    std::string data;
};

ParsedScan ParseScan(std::span<const std::uint8_t> block) {
    platform::ByteReader reader(block);
    ParsedScan scan;
    scan.name = Text(LengthAndBytes(reader, "name"));
    // Names are compared byte for byte, so they are brought to one encoding here. A lone byte E9,
    // for example, is not valid UTF-8 and becomes the two bytes C3 A9.
    if (!platform::IsValidUtf8(scan.name)) scan.name = platform::Cp1252ToUtf8(scan.name);
    scan.data = Text(LengthAndBytes(reader, "data"));
    return scan;
}

// The ranges are spelled out so that the result does not depend on the locale, as isalnum would.
bool IsFileNameCharacter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

}  // namespace

// Works byte by byte: a lead byte yields the "_" and its continuation bytes yield nothing. "A/1é"
// becomes "A_1_", since C3 gives the last "_" and A9 is dropped. Different serials can therefore
// give the same name; the number added by ResultFileName keeps their files apart.
std::string FileNameSerial(std::string_view serial) {
    std::string name;
    for (const char ch : serial) {
        const auto c = static_cast<unsigned char>(ch);
        if (IsFileNameCharacter(c))
            name += ch;
        else if ((c & 0xC0) != 0x80)  // continuation bytes belong to the character before
            name += '_';
    }
    return name;
}

// --- Ttestscan ---

void Ttestscan::WriteTo(std::string& stream) const {
    PutU32(stream, Size32(Name.size()));
    stream += Name;
    PutU32(stream, Size32(Data.size()));
    stream += Data;
}

void Ttestscan::ReadFrom(std::span<const std::uint8_t> block) {
    // Parsed into a temporary first, so a throw leaves both fields as they were.
    ParsedScan scan = ParseScan(block);
    Name = std::move(scan.name);
    Data = std::move(scan.data);
}

// --- Ttestscanlist ---

std::unique_ptr<Ttestscan> Ttestscanlist::NewItem() { return std::make_unique<Ttestscan>(); }

std::string& Ttestscanlist::AddScanStream(std::string_view name) {
    // The older scan is looked up before the new one is appended, or the search could find the new
    // one. List positions start at 1, which leaves 0 free to mean none.
    const std::int32_t older = [&] {
        for (std::int32_t i = 1; i <= Count(); ++i)
            if (Items(i)->Name == name) return i;
        return 0;
    }();
    Ttestscan& scan = *GetItem(Count() + 1);  // a spare comes back with its old contents
    scan.Name = std::string(name);
    scan.Data.clear();
    // Deleting comes after the new name is copied, so name may even be a view into the older scan.
    if (older != 0) Delete(older);
    // Fetched by position again because the deletion moves later scans down. With A, B, C in the
    // list, a new B goes to position 4, the old one at 2 is deleted, and the new one ends up last
    // at position 3.
    return GetItem(Count())->Data;
}

const std::string* Ttestscanlist::FindScanStream(std::string_view name) const {
    // Searches from the end so that the newest scan wins. Duplicates can occur, since ReadScans
    // takes names from a file without comparing them.
    for (std::int32_t i = Count(); i >= 1; --i)
        if (Items(i)->Name == name) return &Items(i)->Data;
    return nullptr;
}

bool Ttestscanlist::ScanExists(std::string_view name) const {
    return FindScanStream(name) != nullptr;
}

void Ttestscanlist::ListNames(std::vector<std::string>& names) const {
    names.clear();
    for (std::int32_t i = 1; i <= Count(); ++i) names.push_back(Items(i)->Name);
}

void Ttestscanlist::WriteScans(std::string& stream) const {
    PutU32(stream, static_cast<std::uint32_t>(Count()));
    std::string block;
    for (std::int32_t i = 1; i <= Count(); ++i) {
        block.clear();
        Items(i)->WriteTo(block);
        // The size goes in front of the block, so the block has to be built first. A 2-byte name
        // with 10 bytes of data makes 4 + 2 + 4 + 10 = 20.
        PutU32(stream, Size32(block.size()));
        stream += block;
    }
}

void Ttestscanlist::ReadScans(std::span<const std::uint8_t> section) {
    platform::ByteReader reader(section);
    if (reader.Remaining() < 4) throw std::invalid_argument("scan count runs past the end");
    const std::uint32_t count = reader.GetU32();
    // Every scan takes at least its block size and two lengths, so a count beyond that is
    // refused before anything is made for it.
    if (count > reader.Remaining() / 12)
        throw std::invalid_argument("scan count " + platform::IntToStr(count) +
                                    " does not fit the section");
    // The check above also bounds this reservation: with 30 bytes left, 30 / 12 gives 2, so a
    // count of 3 never gets here.
    std::vector<ParsedScan> scans;
    scans.reserve(count);
    for (std::uint32_t i = 1; i <= count; ++i) {
        const std::string what = "scan " + platform::IntToStr(i);
        try {
            scans.push_back(ParseScan(LengthAndBytes(reader, what)));
        } catch (const std::invalid_argument& e) {
            // Errors about the block's own length already start with "scan 2", say, and pass
            // unchanged. Those from inside the block start with "name" or "data" and get the
            // scan's number put in front.
            if (std::string_view(e.what()).starts_with(what)) throw;
            throw std::invalid_argument(what + ": " + e.what());
        }
    }
    // The old scans go only now, when every block has been parsed, so a refused section leaves the
    // list as it was.
    Clear();
    for (ParsedScan& parsed : scans) {
        Ttestscan& scan = *GetItem(Count() + 1);
        scan.Name = std::move(parsed.name);
        scan.Data = std::move(parsed.data);
    }
}

// --- Ttracescanlist ---

std::unique_ptr<Ttracescan> Ttracescanlist::NewItem() { return std::make_unique<Ttracescan>(); }

// --- Ttestdata ---

Ttestdata::Ttestdata() : Ttestdata(std::make_unique<Ttestparameters>(), ".ktf") {}

Ttestdata::Ttestdata(std::unique_ptr<Ttestparameters> parameters, std::string_view extension)
    : testParameters_(std::move(parameters)), extension_(extension) {
    // Both sets are reached by path from the start (the test windows look items up by name).
    Operational.RebuildIndex();
    testParameters_->RebuildIndex();
}

Ttestdata::~Ttestdata() = default;

std::filesystem::path Ttestdata::ResultFileName(const std::filesystem::path& programFolder) const {
    const std::filesystem::path folder = programFolder / kFolderName;
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        std::filesystem::create_directory(folder, error);
        // create_directory resets the error code on success, so the one left by the first
        // is_directory call is not taken for a failure. The second check catches a path that
        // exists but is no folder.
        if (error || !std::filesystem::is_directory(folder, error)) throw TestResultFolderError();
    }
    const std::string base = FileNameSerial(Serial) + "_";
    for (std::int64_t n = 1;; ++n) {
        std::filesystem::path name = folder / (base + platform::IntToStr(n) + extension_);
        // symlink_status does not follow links, so a link whose target is gone still counts as
        // taken. Gaps are filled: with numbers 1 and 3 present, 2 is returned.
        if (!std::filesystem::exists(std::filesystem::symlink_status(name, error))) return name;
    }
}

std::filesystem::path Ttestdata::SaveResults(const std::filesystem::path& programFolder) {
    std::string operational;
    Operational.SaveToStream(operational);
    std::string items;
    testParameters_->SaveToStream(items);
    std::string scans;
    TestScans.WriteScans(scans);

    // Works on a copy so that a failed write leaves Header alone. The three reserved words keep
    // what a loaded file had in them.
    std::array<std::uint32_t, 8> header = Header;
    header[0] = kHeaderBytes;
    header[1] = Size32(operational.size());
    header[2] = Size32(items.size());
    header[3] = Size32(scans.size());
    header[4] = kRecordBytes32;

    std::string file;
    file.reserve(kHeaderBytes + operational.size() + items.size() + scans.size() + kRecordBytes);
    for (const std::uint32_t word : header) PutU32(file, word);
    file += operational;
    file += items;
    file += scans;
    file.append(reinterpret_cast<const char*>(RecordCopy.data()), RecordCopy.size());

    // Equal bytes in memory are not enough, because the file may have been changed or deleted
    // since; it is read again before its name is reused.
    if (!lastSavedName_.empty() && file == lastSavedBytes_ && FileHolds(lastSavedName_, file)) {
        Loaded = false;
        return lastSavedName_;
    }
    // Another program on the same folder may take the chosen name between the choice and the
    // write; the next free number is taken then.
    for (;;) {
        std::filesystem::path name = ResultFileName(programFolder);
        if (platform::WriteFileIfAbsent(name, file)) {
            // The record's state changes only after the write succeeded. The bytes are moved away
            // here, so nothing after this may use file.
            Header = header;
            Loaded = false;
            lastSavedBytes_ = std::move(file);
            lastSavedName_ = name;
            return name;
        }
    }
}

std::filesystem::path Ttestdata::SaveIfStarted(const std::filesystem::path& programFolder) {
    // Started stays set after a save, so a later call gets past this test again and relies on
    // SaveResults to recognise unchanged contents.
    if (!Started || Loaded) return {};
    return SaveResults(programFolder);
}

void Ttestdata::LoadResults(const std::filesystem::path& path) {
    const std::string bytes = platform::ReadFileBytes(path);
    const auto refuse = [&](const std::string& what) {
        return TestResultFileError("'" + path.string() + "' is not a test result file: " + what);
    };
    // The reader and the sections below are views into bytes, not copies, so bytes must live until
    // the last section has been taken over.
    const std::span<const std::uint8_t> all(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                            bytes.size());
    platform::ByteReader reader(all);
    if (reader.Remaining() < kHeaderBytes)
        throw refuse("it holds " + platform::IntToStr(bytes.size()) + " bytes, less than its " +
                     platform::IntToStr(kHeaderBytes) + "-byte header");
    std::array<std::uint32_t, 8> header{};
    for (std::uint32_t& word : header) word = reader.GetU32();
    if (header[0] != kHeaderBytes)
        throw refuse("header size " + platform::IntToStr(header[0]) + ", expected " +
                     platform::IntToStr(kHeaderBytes));
    if (header[4] != kRecordBytes32)
        throw refuse("instrument record of " + platform::IntToStr(header[4]) + " bytes, expected " +
                     platform::IntToStr(kRecordBytes32));
    // Section s takes its size from header word s + 1, and each starts where the one before ended.
    // With sizes 500, 2000, 4 and 1680 after the 32-byte header, they start at 532 - 500 = 32,
    // then 532, 2532 and 2536.
    std::array<std::span<const std::uint8_t>, 4> sections;
    for (std::size_t s = 0; s < sections.size(); ++s) {
        const std::uint32_t size = header[s + 1];
        if (size > reader.Remaining())
            throw refuse("section " + platform::IntToStr(s + 1) + " of " +
                         platform::IntToStr(size) + " bytes runs past the end (" +
                         platform::IntToStr(reader.Remaining()) + " bytes left)");
        sections[s] = reader.GetBytes(size);
    }
    // The scans are the only part that can still be malformed; they are read into a list of
    // their own first, so that a refusal leaves the record as it was.
    Ttestscanlist scans;
    try {
        scans.ReadScans(sections[2]);
    } catch (const std::invalid_argument& e) {
        throw refuse(std::string("section 3, ") + e.what());
    }

    Header = header;
    // A read uses the path index as its line buffer; the index is built again for the
    // lookups by name that follow.
    Operational.LoadFromStream(Text(sections[0]));
    Operational.RebuildIndex();
    testParameters_->LoadFromStream(Text(sections[1]));
    testParameters_->RebuildIndex();
    // Has to follow both the load, which would otherwise set the values again, and the index
    // rebuild, which its lookup by name needs.
    TakeNonFiniteValues(*testParameters_, Text(sections[1]));
    TestScans.Clear();
    for (std::int32_t i = 1; i <= scans.Count(); ++i) {
        // After Clear, position i is always one past the end, so each GetItem appends. Name and
        // data are both overwritten, as a reused scan may carry old ones.
        Ttestscan& scan = *TestScans.GetItem(i);
        scan.Name = std::move(scans.Items(i)->Name);
        scan.Data = std::move(scans.Items(i)->Data);
    }
    // Fits exactly, because the size word of this section was checked against the record size
    // above.
    std::copy(sections[3].begin(), sections[3].end(), RecordCopy.begin());
    // With these flags SaveIfStarted writes nothing until a new run begins, so merely viewing a
    // file produces no copy of it.
    Started = false;
    Loaded = true;
}

void Ttestdata::BeginTestRun(const TEnvoptionfile& record, std::uint16_t firmware, double now) {
    // Copied on every run, not just the first, so the copy follows changes to the instrument's
    // record. The copy has no bound of its own: the source must not exceed kRecordBytes.
    const auto stored = record.StoredBytes();
    std::copy(stored.begin(), stored.end(), RecordCopy.begin());
    // Later groups of the same session keep the first start time and identity. Loading clears
    // Started, so a run begun on a loaded record stamps all of these fields anew.
    if (!Started) {
        Operational.ParamByName("starttime").Working.Text = LocalDateTimeText(now);
        Operational.ParamByName("serialnumber").Working.Text = record.GetSerialNumber();
        Operational.ParamByName("software").Working.IntValue =
            record.Get(envoption_layout::kReleaseNumber);
        Operational.ParamByName("firmware").Working.IntValue = firmware;
        Operational.ParamByName("config1").Working.IntValue =
            record.Get(envoption_layout::kInstrumentOptionWord);
        Serial = record.GetSerialNumber();
    }
    Started = true;
    Loaded = false;
}

void Ttestdata::EndTestRun(const TEnvoptionfile& record, double now) {
    const auto stored = record.StoredBytes();
    // Copied a second time to take in what the run itself changed in the channel's record.
    std::copy(stored.begin(), stored.end(), RecordCopy.begin());
    Operational.ParamByName("endtime").Working.Text = LocalDateTimeText(now);
    // Loaded is left alone here; BeginTestRun must have cleared it, or SaveIfStarted would still
    // skip a record that came from a file.
    Started = true;
}

Tsticktestdata::Tsticktestdata() : Ttestdata(std::make_unique<TSticktestparameters>(), ".ksf") {}

std::string LocalDateTimeText(double dateTime) {
    const std::tm tm = platform::BrokenDownTime(dateTime);
    char text[128];
    // The date and time forms follow the C locale in force. strftime returns 0 when the text does
    // not fit, and the result is then an empty string.
    const std::size_t length = std::strftime(text, sizeof text, "%x %X", &tm);
    return std::string(text, length);
}
