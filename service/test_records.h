#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "graph/z_lists.h"
#include "instrument/envoption_layout.h"
#include "parameters/g_parametersets.h"

class TEnvoptionfile;
class Ttestparameters;

// A result file that is not one: "'<path>' is not a test result file: <what>".
class TestResultFileError : public std::runtime_error {
public:
    explicit TestResultFileError(const std::string& message) : std::runtime_error(message) {}
};

// The folder that cannot be made under the program folder.
class TestResultFolderError : public std::runtime_error {
public:
    TestResultFolderError() : std::runtime_error("Cannot create directory for testresult") {}
};

// A serial as it may stand in a file name: ASCII letters, digits, "_" and "-" are kept, every
// other character (a multi-byte one counted once) becomes "_", so that a serial can never
// name another folder or a hidden file.
std::string FileNameSerial(std::string_view serial);

// One measured scan a test keeps for inspection: its name and the result in the result list's
// data-file stream form.
class Ttestscan {
public:
    std::string Name = "-";
    std::string Data;

    // Appends name length, name (UTF-8 bytes), data length and data.
    void WriteTo(std::string& stream) const;
    // Replaces name and data by the block's. A name that is not UTF-8 is read as
    // Windows-1252. Throws std::invalid_argument saying what does not fit; the scan is
    // unchanged then.
    void ReadFrom(std::span<const std::uint8_t> block);
};

// The scans of a test record (1-based, owning its scans). GUI thread only.
class Ttestscanlist : public Tztbaseobjectlist<Ttestscan> {
public:
    // Appends a scan of that name with empty data and returns its data for the caller to
    // fill; the first older scan of the same name (exact comparison) is deleted. The
    // reference is valid until the list changes.
    std::string& AddScanStream(std::string_view name);
    // The data of the last scan of that name; none when there is none. Valid until the list
    // changes.
    const std::string* FindScanStream(std::string_view name) const;
    bool ScanExists(std::string_view name) const;
    // Every scan's name in list order.
    void ListNames(std::vector<std::string>& names) const;

    // Section 3 of the result file: the count, then per scan its block size and block.
    void WriteScans(std::string& stream) const;
    // Replaces the list by section 3. Throws std::invalid_argument saying which length does
    // not fit the bytes left; the list is unchanged then.
    void ReadScans(std::span<const std::uint8_t> section);

protected:
    std::unique_ptr<Ttestscan> NewItem() override;
};

// A signal trace of a test: a 1540-byte block and a name. Never filled and never stored.
class Ttracescan {
public:
    static constexpr std::size_t kBlockBytes = 1540;
    std::array<std::uint8_t, kBlockBytes> Block{};
    std::string Name = "-";
};

class Ttracescanlist : public Tztbaseobjectlist<Ttracescan> {
protected:
    std::unique_ptr<Ttracescan> NewItem() override;
};

// Everything one production test produces for one instrument while its window is open: the
// instrument's identity and the test times (operational parameters), the test items with
// their limits and measured values, the kept scans and a copy of the instrument's stored
// record. It saves itself as a new ".ktf" file in "product_test" under the program folder and
// reads such files back. Owned by the test window that made it. GUI thread only.
//
// Result file, little-endian: eight header words (32, the sizes of sections 1 to 4, three
// reserved words), then section 1 (operational parameters as parameter text), section 2 (the
// test items as parameter text), section 3 (the scans) and section 4 (the 1680-byte record).
class Ttestdata {
public:
    static constexpr std::uint32_t kHeaderBytes = 32;
    static constexpr std::size_t kRecordBytes = envoption_layout::kStoredBytes;
    static constexpr char kFolderName[] = "product_test";
    static constexpr char kDefaultSerial[] = "A000000";

    Ttestdata();
    virtual ~Ttestdata();
    Ttestdata(const Ttestdata&) = delete;
    Ttestdata& operator=(const Ttestdata&) = delete;

    Ttestscanlist TestScans;
    Ttracescanlist TraceScans;
    std::array<std::uint32_t, 8> Header{};
    Toperationalparameters Operational;
    std::array<std::uint8_t, kRecordBytes> RecordCopy{};
    // A run began since the record was made or loaded.
    bool Started = false;
    // The contents came from a file and no run changed them since.
    bool Loaded = false;
    // The serial of the file names; the instrument's from the first run on.
    std::string Serial = kDefaultSerial;

    Ttestparameters& TestParameters() { return *testParameters_; }

    // The first free "<serial>_<n>.ktf" (n = 1, 2, ...) in the record folder under
    // programFolder, which is made when missing. Throws TestResultFolderError when it cannot
    // be made.
    std::filesystem::path ResultFileName(const std::filesystem::path& programFolder) const;
    // Writes the record as a new file and returns its name; no existing file is replaced, not
    // even one that another program wrote since the name was chosen. Contents this record last
    // wrote, unchanged and still in their file, are not written again: that file's name is
    // returned. Throws
    // TestResultFolderError or platform::FileError; nothing is written then.
    std::filesystem::path SaveResults(const std::filesystem::path& programFolder);
    // SaveResults when a run began and the contents are not just a loaded file's; returns the
    // name written, empty when nothing was saved.
    std::filesystem::path SaveIfStarted(const std::filesystem::path& programFolder);
    // Replaces the contents by the file's. Throws TestResultFileError for a file that is not
    // a result file (header size other than 32, record size other than 1680, a length beyond
    // the bytes left) and platform::FileError when it cannot be read; the record is unchanged
    // then.
    void LoadResults(const std::filesystem::path& path);

    // Before a test group runs: the channel's record is copied; on the first run since the
    // record was made or loaded also the start time (now, as local date and time text),
    // the serial, the release, firmware and option words. firmware is the channel's
    // firmware version word; now a date-time value (days since 1899-12-30).
    void BeginTestRun(const TEnvoptionfile& record, std::uint16_t firmware, double now);
    // After it: the record copied again and the end time set.
    void EndTestRun(const TEnvoptionfile& record, double now);

protected:
    Ttestdata(std::unique_ptr<Ttestparameters> parameters, std::string_view extension);

private:
    // The bytes of the last file written and its name, so that a second save of unchanged
    // contents leaves no copy.
    std::string lastSavedBytes_;
    std::filesystem::path lastSavedName_;
    std::unique_ptr<Ttestparameters> testParameters_;
    std::string extension_;
};

// The verification test's record: its items are the verification groups and its files end
// in ".ksf".
class Tsticktestdata : public Ttestdata {
public:
    Tsticktestdata();
};

// The local date and time of a date-time value in the user's short date and long time form,
// as the operational "starttime" and "endtime" hold it; shown, never read back.
std::string LocalDateTimeText(double dateTime);
