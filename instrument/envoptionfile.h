#pragma once

// The instrument record "torvane.kos". Its jobs are split over these files:
//   envoption_layout.h          the byte layout of the record image (code that needs only the
//                               offsets includes it alone)
//   envoptionfile.cpp           typed access, the record file, checksum, identity, capabilities
//   envoptionfile_defaults.cpp  the defaults of a fresh record, block by block

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "instrument/envoption_layout.h"
#include "platform/errors.h"

// Capability flags derived from what the instrument reports about itself (instrument option
// word, configuration byte 15, model letter). Kept in memory only.
struct DerivedFlags {
    bool IsBrisane = false;  // also true for a Mirlo
    bool Has20V = false;
    bool HasBiStat = false;
    bool HasLinScan = false;
    bool HasCoul = false;
    bool IsIOVariant = false;
    bool IsModelLetterD = false;
    bool HasHiSens = false;
    bool HasFRA = false;
    bool IsPellix = false;
    bool IsGemmelS = false;
    bool InstrumentBit9 = false;
    bool IsPellixEHigh = false;
    bool IsPellixE = false;
    bool InstrumentBit10 = false;
    bool HasPowerEdition = false;
    bool IsBrisaneHigh = false;
    bool IsDunmere = false;
    bool Is100mAVariant = false;
    bool IsMirlo = false;
    std::uint8_t PowerEdition = 0;  // 1 ".Ostrel10", 2 ".Ostrel20", 3 ".Ostrel100"
    std::uint8_t BoosterKind = 0;   // 1 "HV100", 2 "HC10", 3 "HV20"

    bool operator==(const DerivedFlags&) const = default;
};

// What a load of a record file found. A short file or one whose stored checksum does not match
// its blocks is reported here, not refused: the bytes read are kept.
struct RecordLoadResult {
    bool fileFound = false;       // false: the file was missing and the record got its defaults
    std::size_t bytesRead = 0;    // at most envoption_layout::kStoredBytes
    bool checksumMatches = true;  // only judged for a complete file
    // False when a complete file's version word is not the one every writer puts there: the
    // file does not hold an instrument record.
    bool versionKnown = true;
    std::string message;  // empty when the file was complete and consistent

    bool IsComplete() const { return bytesRead == envoption_layout::kStoredBytes; }
    // Missing (the defaults), or a whole record; a checksum that does not match is normal.
    bool IsUsable() const { return !fileFound || (IsComplete() && versionKnown); }
};

// Counts the changes of one object. Copying starts the copy's own count afresh and assigning
// raises the target's count, so a count never repeats for one object while it lives.
class ChangeCounter {
public:
    ChangeCounter() = default;
    ChangeCounter(const ChangeCounter&) noexcept {}
    ChangeCounter& operator=(const ChangeCounter&) noexcept {
        Raise();
        return *this;
    }
    std::uint64_t Count() const { return count_; }
    void Raise() { ++count_; }

private:
    std::uint64_t count_ = 0;
};

// What GetSerialNumber gives for a device whose USB serial from its third character on is
// serialText, as the device list names it ("b04001" gives "B04001").
std::string RecordSerialOf(std::string_view serialText);

// The per-instrument record: calibration constants and options stored in "torvane.kos" and
// uploaded to the instrument, the identity exchanged with it and the flags derived from it.
// One per channel, owned by the channel object. GUI thread only.
//
// Every mutable access raises ChangeCount: each setter, each writable byte view and the
// writable flags when they are handed out, the loads, the defaults and assignment. A reader
// that keeps values derived from the record (the channel's converter) re-derives them when
// the count moved. A writable view is for writing at once: bytes written through a view kept
// past the next conversion are seen only at the next change.
class TEnvoptionfile {
public:
    // A record with Init and SetIdentityDefaults applied.
    TEnvoptionfile();
    // Clears the current instrument record when it refers to this record.
    ~TEnvoptionfile();
    TEnvoptionfile(const TEnvoptionfile&) = default;
    TEnvoptionfile& operator=(const TEnvoptionfile&) = default;

    // Raised by every mutable access (see the class comment); never lowered.
    std::uint64_t ChangeCount() const { return changes_.Count(); }

    // --- Typed access to the image (offsets in envoption_layout) ---
    std::uint8_t Get(envoption_layout::ByteField field) const;
    std::uint16_t Get(envoption_layout::WordField field) const;
    std::uint32_t Get(envoption_layout::DWordField field) const;
    long double Get(envoption_layout::Real48Field field) const;
    void Set(envoption_layout::ByteField field, std::uint8_t value);
    void Set(envoption_layout::WordField field, std::uint16_t value);
    void Set(envoption_layout::DWordField field, std::uint32_t value);
    // Throws platform::OverflowError when the value is too large for Real48; field unchanged.
    void Set(envoption_layout::Real48Field field, long double value);
    // The 8 characters as stored, zero characters included.
    std::string GetText(envoption_layout::SerialField field) const;
    // The first 8 bytes of text, padded with zero characters.
    void SetText(envoption_layout::SerialField field, std::string_view text);

    std::span<std::uint8_t, envoption_layout::kImageBytes> Image();
    std::span<const std::uint8_t, envoption_layout::kImageBytes> Image() const { return image_; }
    std::span<std::uint8_t, envoption_layout::kStoredBytes> StoredBytes();
    std::span<const std::uint8_t, envoption_layout::kStoredBytes> StoredBytes() const;
    // The blocks as uploaded, each from its length word on.
    std::span<std::uint8_t, envoption_layout::kFactoryBlockBytes> FactoryOptionBlock();
    std::span<std::uint8_t, envoption_layout::kPublicBlockBytes> PublicOptionBlock();
    std::span<std::uint8_t, envoption_layout::kCalibrationBlockBytes> CalibrationBlock();
    std::span<const std::uint8_t, envoption_layout::kCalibrationBlockBytes> CalibrationBlock()
        const;
    std::span<std::uint8_t, envoption_layout::kIdentityBytes> IdentitySent();
    std::span<std::uint8_t, envoption_layout::kIdentityBytes> IdentityReceived();

    // --- Initialisation and defaults ---
    void Init();
    void SetDefaults();
    void SetCalibrationDefaults();
    void SetFactoryOptionDefaults();
    void SetPublicOptionDefaults();
    void SetInputChannelDefaults(const envoption_layout::InputChannelLayout& set);
    void SetIdentityDefaults();

    // --- The record file ---
    // Reads the file's first 1680 bytes into the stored part; a missing file gives the
    // defaults. Throws platform::FileError when the file exists but cannot be read; the
    // record is then unchanged.
    RecordLoadResult LoadFromFile(const std::filesystem::path& name);
    // LoadFromFile on "torvane.kos" in the program folder (see InstrumentRecordGlobals).
    RecordLoadResult LoadFromProgramFolder();
    // Version := 2, then writes the 1680 stored bytes through a temporary file and a rename,
    // so a failure leaves the old file whole. Throws platform::FileError.
    void SaveToFile(const std::filesystem::path& name);
    void SaveToProgramFolder();
    // Makes programFolder the program folder, loads "torvane.kos" from it and copies the
    // stored checksum into the checksum copy. A file that is short, holds no record (the
    // record then takes its defaults) or cannot be read (this throws as LoadFromFile does) is
    // never written by SaveAtExit, so the user's file stays as it is; a checksum that does
    // not match is normal (calibration edits not yet synchronised) and changes nothing.
    RecordLoadResult LoadAtStart(const std::filesystem::path& programFolder);
    // SaveToProgramFolder, unless LoadAtStart found the file not usable.
    void SaveAtExit();

    // --- Checksum and identity ---
    // The CRC-16 of the three blocks, stored at offset 4 and in the checksum copy.
    void UpdateChecksum();
    // The CRC-16 of the three blocks as they are now.
    std::uint16_t ComputeChecksum() const;
    // From the USB serial of the opened port. A serial shorter than 8 characters is padded
    // with zero characters.
    void SetIdentity(std::string_view usbSerial);
    // The USB serial from its third character on, a lower-case "b" first taken as "B"
    // (RecordSerialOf).
    std::string GetSerialNumber() const { return serialNumber_; }
    // The release number / 1000 formatted "0.000".
    std::string GetReleaseText() const;
    std::string GetStoredSerial() const;
    void AdoptIdentitySerial();
    // True when the identity serial equals the stored serial and the checksum copy equals
    // the checksum the instrument reported.
    bool CheckSynchronized();
    bool Synchronized() const { return synchronized_; }

    // --- In-memory state ---
    bool NoExtendedRange() const { return noExtendedRange_; }
    void SetNoExtendedRange(bool on);
    std::uint8_t ConfigByte15() const { return configByte15_; }
    void SetConfigByte15(std::uint8_t value);
    const DerivedFlags& Flags() const { return flags_; }
    DerivedFlags& Flags();

    // --- Capabilities ---
    // Recomputes the derived flags (except PowerEdition and BoosterKind) from the model letter,
    // the instrument option word and configuration byte 15.
    void DeriveFlags();
    bool HasEdoubler() const;
    bool IsBrisanePlus() const;
    bool HasExtendedRange() const;
    bool HasBooster() const;
    bool HasTessel32() const;
    bool IsBrisanePlusTypeII() const;
    bool IsBrisane8V() const;
    bool HasE50Module() const;
    bool HasFastScan() const;
    bool HasBoosterTypeII() const;
    bool IsGemmelS() const { return flags_.IsGemmelS; }
    bool GetAutoChargeCalc() const;
    void SetAutoChargeCalc(bool on);
    bool GetMEA() const;
    void SetMEA(bool on);
    // Largest potential magnitude in volts the instrument applies, with its small margin.
    long double MaxPotential() const;
    // One bit for the model class, or 0.
    std::uint32_t ModelClassMask() const;
    bool IsModelClass(std::uint32_t mask) const;

private:
    std::array<std::uint8_t, envoption_layout::kImageBytes> image_{};
    bool synchronized_ = false;
    bool noExtendedRange_ = false;
    std::string serialNumber_;
    std::uint8_t configByte15_ = 0;
    DerivedFlags flags_;
    ChangeCounter changes_;
    bool fileWritableAtExit_ = true;
};

// Program-wide values of the record's unit. GUI thread only; reached through
// InstrumentRecords(); tests call Reset.
class InstrumentRecordGlobals {
public:
    // The record that the full-scale current rule and the About box read: every channel
    // constructor points it at its own record (the last one wins). Not owned; a record clears
    // it when it is destroyed. May be null.
    TEnvoptionfile* CurrentInstrumentRecord() const { return current_; }
    void SetCurrentInstrumentRecord(TEnvoptionfile* record) { current_ = record; }

    // The folder that holds "torvane.kos"; empty until the first record loads at start.
    const std::filesystem::path& ProgramFolder() const { return programFolder_; }
    void SetProgramFolder(const std::filesystem::path& folder) { programFolder_ = folder; }

    void Reset();

private:
    TEnvoptionfile* current_ = nullptr;
    std::filesystem::path programFolder_;
};

InstrumentRecordGlobals& InstrumentRecords();

inline constexpr char kRecordFileName[] = "torvane.kos";
