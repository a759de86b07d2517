/*
 * Keeps the instrument record as one byte image and loads, saves, checks and interprets it. Typed
 * Get and Set work directly on the image, so the record file, the checksum and the capability
 * queries all see the same bytes. A load fills the stored part, the checksum runs over its three
 * blocks, and the identities behind it are compared with the stored values to judge
 * synchronisation. DeriveFlags must run after the identity serial, the instrument option word and
 * configuration byte 15 are in place, because the potential limit and the model class read the
 * flags it leaves.
 */
#include "instrument/envoptionfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "instrument/crc16.h"
#include "instrument/i_config_bits.h"
#include "platform/byte_order.h"
#include "platform/errors.h"
#include "platform/number_text.h"
#include "platform/real48.h"
#include "platform/text_encoding.h"

using namespace envoption_layout;

namespace {

// Closes the stream on each way out of LoadFromFile, throws included. unique_ptr does not call it
// for a null pointer, so a failed open needs no special case.
struct FileCloser {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

using I_config::WordBitIsSet;

}  // namespace

TEnvoptionfile::TEnvoptionfile() {
    Init();
    SetIdentityDefaults();
}

TEnvoptionfile::~TEnvoptionfile() {
    InstrumentRecordGlobals& globals = InstrumentRecords();
    // Only the current record clears the pointer; destroying another one must not detach the
    // record that replaced it.
    if (globals.CurrentInstrumentRecord() == this) globals.SetCurrentInstrumentRecord(nullptr);
}

std::uint8_t TEnvoptionfile::Get(ByteField field) const { return image_[field.Offset()]; }

std::uint16_t TEnvoptionfile::Get(WordField field) const {
    return platform::ReadU16Le(image_.data() + field.Offset());
}

std::uint32_t TEnvoptionfile::Get(DWordField field) const {
    return platform::ReadU32Le(image_.data() + field.Offset());
}

long double TEnvoptionfile::Get(Real48Field field) const {
    return platform::DecodeReal48(image_.data() + field.Offset());
}

void TEnvoptionfile::Set(ByteField field, std::uint8_t value) {
    changes_.Raise();
    image_[field.Offset()] = value;
}

void TEnvoptionfile::Set(WordField field, std::uint16_t value) {
    changes_.Raise();
    platform::WriteU16Le(image_.data() + field.Offset(), value);
}

void TEnvoptionfile::Set(DWordField field, std::uint32_t value) {
    changes_.Raise();
    platform::WriteU32Le(image_.data() + field.Offset(), value);
}

void TEnvoptionfile::Set(Real48Field field, long double value) {
    // Encoding comes first because it can throw; the image and the change count are then still
    // untouched.
    const auto bytes = platform::EncodeReal48(value);
    changes_.Raise();
    std::copy(bytes.begin(), bytes.end(), image_.begin() + field.Offset());
}

std::string TEnvoptionfile::GetText(SerialField field) const {
    const auto* first = reinterpret_cast<const char*>(image_.data() + field.Offset());
    // The explicit width keeps zero characters in the string, so comparing two serials covers all
    // 8 positions.
    return std::string(first, SerialField::kWidth);
}

void TEnvoptionfile::SetText(SerialField field, std::string_view text) {
    changes_.Raise();
    std::uint8_t* out = image_.data() + field.Offset();
    for (std::size_t i = 0; i < SerialField::kWidth; ++i)
        out[i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0;
}

std::span<std::uint8_t, kImageBytes> TEnvoptionfile::Image() {
    // Raised when the view is handed out, since later writes through it cannot be noticed here.
    changes_.Raise();
    return image_;
}

std::span<std::uint8_t, kStoredBytes> TEnvoptionfile::StoredBytes() {
    changes_.Raise();
    return std::span<std::uint8_t, kStoredBytes>(image_.data(), kStoredBytes);
}

std::span<const std::uint8_t, kStoredBytes> TEnvoptionfile::StoredBytes() const {
    return std::span<const std::uint8_t, kStoredBytes>(image_.data(), kStoredBytes);
}

std::span<std::uint8_t, kFactoryBlockBytes> TEnvoptionfile::FactoryOptionBlock() {
    changes_.Raise();
    return std::span<std::uint8_t, kFactoryBlockBytes>(image_.data() + kFactoryBlockOffset,
                                                       kFactoryBlockBytes);
}

std::span<std::uint8_t, kPublicBlockBytes> TEnvoptionfile::PublicOptionBlock() {
    changes_.Raise();
    return std::span<std::uint8_t, kPublicBlockBytes>(image_.data() + kPublicBlockOffset,
                                                      kPublicBlockBytes);
}

std::span<std::uint8_t, kCalibrationBlockBytes> TEnvoptionfile::CalibrationBlock() {
    changes_.Raise();
    return std::span<std::uint8_t, kCalibrationBlockBytes>(image_.data() + kCalibrationBlockOffset,
                                                           kCalibrationBlockBytes);
}

std::span<const std::uint8_t, kCalibrationBlockBytes> TEnvoptionfile::CalibrationBlock() const {
    return std::span<const std::uint8_t, kCalibrationBlockBytes>(
        image_.data() + kCalibrationBlockOffset, kCalibrationBlockBytes);
}

std::span<std::uint8_t, kIdentityBytes> TEnvoptionfile::IdentitySent() {
    changes_.Raise();
    return std::span<std::uint8_t, kIdentityBytes>(image_.data() + kIdentitySentOffset,
                                                   kIdentityBytes);
}

std::span<std::uint8_t, kIdentityBytes> TEnvoptionfile::IdentityReceived() {
    changes_.Raise();
    return std::span<std::uint8_t, kIdentityBytes>(image_.data() + kIdentityReceivedOffset,
                                                   kIdentityBytes);
}

RecordLoadResult TEnvoptionfile::LoadFromFile(const std::filesystem::path& name) {
    RecordLoadResult result;
    std::error_code error;
    // The error_code form does not throw on a failed query, so that failure reaches the caller as
    // a FileError. A missing file is no error here and just gives false.
    const bool exists = std::filesystem::exists(name, error);
    if (error) throw platform::FileError("read", name, platform::ErrorReason(error));
    if (!exists) {
        // A link whose target is missing (on a drive not mounted now) names a record that is
        // only out of reach: the defaults taken for it would be saved over the link at exit.
        if (std::filesystem::is_symlink(name, error))
            throw platform::FileError("read", name, "the file it links to is missing");
        SetDefaults();
        return result;
    }
    result.fileFound = true;

    // Read into a buffer first so that a failed read leaves the record as it was.
    FileHandle file(std::fopen(name.c_str(), "rb"));
    if (!file) throw platform::FileError("open", name, platform::ErrorReason(errno));
    std::array<std::uint8_t, kStoredBytes> buffer{};
    // fread need not set errno, so a value left by an earlier call is cleared first; EIO stands in
    // when it is still 0.
    errno = 0;
    result.bytesRead = std::fread(buffer.data(), 1, buffer.size(), file.get());
    if (std::ferror(file.get()))
        throw platform::FileError("read", name, platform::ErrorReason(errno != 0 ? errno : EIO));
    changes_.Raise();
    // Only the bytes read are replaced: a 100-byte file changes offsets 0 to 99. The identities
    // lie behind the stored part and are never touched.
    std::copy_n(buffer.begin(), result.bytesRead, image_.begin());

    // Tested before version and checksum, which for a short file would judge a mix of new and
    // earlier bytes.
    if (!result.IsComplete()) {
        result.message = name.string() + ": the record file holds only " +
                         platform::IntToStr(static_cast<std::int64_t>(result.bytesRead)) + " of " +
                         platform::IntToStr(kStoredBytes) +
                         " bytes; the rest of the record keeps its previous values";
        return result;
    }
    // The bytes just read stay in the image even when the version is wrong; LoadAtStart is what
    // replaces them with the defaults.
    if (Get(kVersion) != kVersionWritten) {
        result.versionKnown = false;
        result.message = name.string() + ": the file does not hold an instrument record (its " +
                         "version word is " + platform::IntToStr(Get(kVersion)) + ", not " +
                         platform::IntToStr(kVersionWritten) + ")";
        return result;
    }
    const std::uint32_t stored = Get(kChecksum);
    const std::uint16_t computed = ComputeChecksum();
    // The full 32-bit field is compared with a 16-bit result, so a nonzero high word is a mismatch
    // too.
    result.checksumMatches = stored == computed;
    if (!result.checksumMatches)
        result.message = name.string() + ": the stored checksum " + platform::IntToStr(stored) +
                         " does not match the blocks (" + platform::IntToStr(computed) +
                         "); they were changed after the last synchronisation or the file is "
                         "damaged";
    return result;
}

RecordLoadResult TEnvoptionfile::LoadFromProgramFolder() {
    const std::filesystem::path& folder = InstrumentRecords().ProgramFolder();
    // With an empty folder the path would be the bare file name and refer to the working
    // directory.
    if (folder.empty())
        throw platform::FileError("read", kRecordFileName, "the program folder is not set");
    return LoadFromFile(folder / kRecordFileName);
}

void TEnvoptionfile::SaveToFile(const std::filesystem::path& name) {
    // Going through Set raises the change count at every save, even when the version is already
    // right.
    Set(kVersion, kVersionWritten);
    platform::WriteFileAtomically(
        name, std::string_view(reinterpret_cast<const char*>(image_.data()), kStoredBytes));
}

void TEnvoptionfile::SaveToProgramFolder() {
    const std::filesystem::path& folder = InstrumentRecords().ProgramFolder();
    if (folder.empty())
        throw platform::FileError("write", kRecordFileName, "the program folder is not set");
    SaveToFile(folder / kRecordFileName);
}

RecordLoadResult TEnvoptionfile::LoadAtStart(const std::filesystem::path& programFolder) {
    InstrumentRecords().SetProgramFolder(programFolder);
    // Cleared before the load, so that a load that throws leaves SaveAtExit barred from writing.
    fileWritableAtExit_ = false;
    RecordLoadResult result = LoadFromProgramFolder();
    Set(kChecksumCopy, Get(kChecksum));
    fileWritableAtExit_ = result.IsUsable();
    // A short file does not get here, because its versionKnown stays true; the bytes it supplied
    // are kept.
    if (!result.versionKnown) {
        SetDefaults();
        result.message += "; the defaults are used";
    }
    if (!fileWritableAtExit_) result.message += "; the file is kept as it is";
    return result;
}

void TEnvoptionfile::SaveAtExit() {
    if (fileWritableAtExit_) SaveToProgramFolder();
}

std::uint16_t TEnvoptionfile::ComputeChecksum() const {
    std::uint16_t crc = 0;
    // In a const method this picks the read-only view, so computing a checksum does not raise the
    // change count.
    const std::span<const std::uint8_t> stored = StoredBytes();
    // The blocks adjoin, so the three runs equal one over the 1656 bytes at offsets 22 to 1677.
    // The header lies outside: writing the version, the stored serial or the checksum itself does
    // not change the result.
    Crc16Array(stored.subspan(kFactoryBlockOffset), kFactoryBlockBytes, crc);
    Crc16Array(stored.subspan(kPublicBlockOffset), kPublicBlockBytes, crc);
    Crc16Array(stored.subspan(kCalibrationBlockOffset), kCalibrationBlockBytes, crc);
    return crc;
}

void TEnvoptionfile::UpdateChecksum() {
    // Call this after the last block edit. Both fields get the same value, and CheckSynchronized
    // compares the copy with the instrument's checksum.
    const std::uint16_t crc = ComputeChecksum();
    Set(kChecksum, crc);
    Set(kChecksumCopy, crc);
}

std::string RecordSerialOf(std::string_view serialText) {
    std::string serial(serialText);
    if (!serial.empty() && serial[0] == 'b') serial[0] = 'B';
    return serial;
}

void TEnvoptionfile::SetIdentity(std::string_view usbSerial) {
    // A serial shorter than 8 characters is padded with zero characters rather than refused,
    // so that an instrument with a short serial can still be opened; it then simply does not
    // match a stored serial.
    std::string serial(usbSerial);
    std::uint16_t kind = 0;
    // A lower-case letter adds 4 and is then made upper case, so the next test adds 1 as well.
    // "00b04001" gives kind 5, identity serial "00B04001" and serial number "B04001"; with an
    // upper-case "B" the kind is 1.
    if (serial.size() >= 3 && serial[2] == 'b') {
        kind += 4;
        serial[2] = 'B';
    }
    if (serial.size() >= 3 && serial[2] == 'B') kind += 1;
    SetText(kIdentitySerial, serial);
    Set(kUsbSerialKind, kind);
    // Taken from the whole text, so characters after the eighth, which SetText drops, stay in the
    // serial number.
    serialNumber_ = serial.size() >= 3 ? serial.substr(2) : std::string();
}

std::string TEnvoptionfile::GetReleaseText() const {
    return platform::FormatFloat("0.000", Get(kReleaseNumber) / 1000.0L);
}

std::string TEnvoptionfile::GetStoredSerial() const { return GetText(kStoredSerial); }

void TEnvoptionfile::AdoptIdentitySerial() {
    // This makes the serial half of CheckSynchronized true; the checksum half still depends on
    // what the instrument reported.
    SetText(kStoredSerial, GetText(kIdentitySerial));
    UpdateChecksum();
}

bool TEnvoptionfile::CheckSynchronized() {
    const bool synchronized = GetText(kIdentitySerial) == GetText(kStoredSerial) &&
                              Get(kChecksumCopy) == Get(kInstrumentChecksum);
    // Raised only on a change of state, so repeated checks do not make readers derive their values
    // again.
    if (synchronized != synchronized_) changes_.Raise();
    synchronized_ = synchronized;
    return synchronized_;
}

void TEnvoptionfile::SetNoExtendedRange(bool on) {
    changes_.Raise();
    noExtendedRange_ = on;
}

void TEnvoptionfile::SetConfigByte15(std::uint8_t value) {
    changes_.Raise();
    configByte15_ = value;
}

DerivedFlags& TEnvoptionfile::Flags() {
    changes_.Raise();
    return flags_;
}

void TEnvoptionfile::DeriveFlags() {
    // The third character of the identity serial, where SetIdentity has already turned "b" into
    // "B". A serial of fewer than three characters leaves a zero here, which matches neither
    // letter.
    const char letter = static_cast<char>(image_[kIdentitySerial.Offset() + 2]);
    const std::uint16_t w = Get(kInstrumentOptionWord);
    changes_.Raise();
    DerivedFlags& f = flags_;
    f.IsBrisane = letter == 'B';
    f.HasBiStat = WordBitIsSet(w, 1);
    f.HasLinScan = WordBitIsSet(w, 2);
    f.HasCoul = WordBitIsSet(w, 3);
    f.HasHiSens = WordBitIsSet(w, 4);
    f.Has20V = WordBitIsSet(w, 5);
    f.HasFRA = WordBitIsSet(w, 6);
    // Bits 8 and 9 are read as a pair: 0x0300 gives IsDunmere, 0x0100 gives IsGemmelS, and 0x0200
    // alone sets only InstrumentBit9.
    f.IsDunmere = WordBitIsSet(w, 8) && WordBitIsSet(w, 9);
    f.Is100mAVariant = f.IsDunmere && (configByte15_ & 0x01) != 0;
    f.IsModelLetterD = letter == 'D';
    f.IsIOVariant = f.IsDunmere && (configByte15_ & 0x04) != 0;
    f.IsGemmelS = WordBitIsSet(w, 8) && !WordBitIsSet(w, 9);
    // Uses IsBrisane as the letter alone set it, so a Mirlo without the letter "B" can still have
    // IsPellix.
    f.IsPellix = f.IsBrisane ? false : WordBitIsSet(w, 7);
    f.InstrumentBit9 = WordBitIsSet(w, 9);
    f.InstrumentBit10 = WordBitIsSet(w, 10);
    f.HasPowerEdition = WordBitIsSet(w, 11);
    f.IsPellixE = WordBitIsSet(w, 12);
    f.IsPellixEHigh = f.IsPellixE && WordBitIsSet(w, 13);
    f.IsBrisaneHigh = f.IsBrisane && WordBitIsSet(w, 13);
    // Last, so that a Mirlo counts as a Brisane without the Brisane-only bit 13 variant.
    f.IsMirlo = WordBitIsSet(w, 14);
    if (f.IsMirlo) f.IsBrisane = true;
}

// These queries read the option word stored in the record, not the instrument's word that
// DeriveFlags uses, so an edit of the record shows at once.
bool TEnvoptionfile::HasEdoubler() const { return WordBitIsSet(Get(kOptionWord), 3); }
bool TEnvoptionfile::IsBrisanePlus() const { return WordBitIsSet(Get(kOptionWord), 4); }
bool TEnvoptionfile::HasExtendedRange() const { return WordBitIsSet(Get(kOptionWord), 6); }
bool TEnvoptionfile::HasBooster() const { return WordBitIsSet(Get(kOptionWord), 7); }
bool TEnvoptionfile::HasTessel32() const { return WordBitIsSet(Get(kOptionWord), 9); }

bool TEnvoptionfile::IsBrisanePlusTypeII() const {
    const std::uint16_t w = Get(kOptionWord);
    // Bit 10 counts only together with bit 4, so whenever this is true IsBrisanePlus is true as
    // well.
    return WordBitIsSet(w, 10) && WordBitIsSet(w, 4);
}

bool TEnvoptionfile::IsBrisane8V() const {
    const std::uint16_t w = Get(kOptionWord);
    return WordBitIsSet(w, 11) && !WordBitIsSet(w, 4);
}

bool TEnvoptionfile::HasE50Module() const { return WordBitIsSet(Get(kOptionWord), 12); }
bool TEnvoptionfile::HasFastScan() const { return WordBitIsSet(Get(kOptionWord), 13); }

bool TEnvoptionfile::HasBoosterTypeII() const {
    const std::uint16_t w = Get(kOptionWord);
    return WordBitIsSet(w, 14) && WordBitIsSet(w, 7);
}

bool TEnvoptionfile::GetAutoChargeCalc() const { return WordBitIsSet(Get(kUserOptionWord), 0); }

void TEnvoptionfile::SetAutoChargeCalc(bool on) {
    const std::uint16_t w = Get(kUserOptionWord);
    // Changes bit 0 alone: 0x0003 switched off becomes 0x0002. The word lies in the public block,
    // so the stored checksum is out of date until UpdateChecksum runs.
    Set(kUserOptionWord, static_cast<std::uint16_t>(on ? (w | 0x0001) : (w & ~0x0001)));
}

bool TEnvoptionfile::GetMEA() const { return WordBitIsSet(Get(kUserOptionWord), 1); }

void TEnvoptionfile::SetMEA(bool on) {
    const std::uint16_t w = Get(kUserOptionWord);
    Set(kUserOptionWord, static_cast<std::uint16_t>(on ? (w | 0x0002) : (w & ~0x0002)));
}

long double TEnvoptionfile::MaxPotential() const {
    const std::uint8_t booster = flags_.BoosterKind;
    long double volts;
    if (flags_.IsMirlo) {
        volts = 4.0001L;
    } else if (!flags_.IsBrisane) {
        if (booster == 1)
            volts = 100.001L;
        else if (booster == 3)
            volts = 20.001L;
        else
            volts = (HasEdoubler() || HasExtendedRange()) ? 20.0001L : 10.0001L;
        // Later lines win over earlier ones. With no booster, and with extended range, Edoubler
        // and IsPellixE all set, volts goes from 20.0001 to 50.0001 to 100.0001.
        if (HasExtendedRange() && flags_.IsPellixE) volts = 50.0001L;
        if (HasEdoubler()) volts = 100.0001L;
        // Only this branch is scaled; the plain 10.0001 becomes about 10.6668.
        volts *= 1.066667L;
    } else if (booster == 1) {
        volts = 100.001L;
    } else if (flags_.PowerEdition == 2) {
        volts = 20.0001L;
    } else if (flags_.PowerEdition == 3) {
        volts = HasExtendedRange() ? 100.001L : 10.001L;
    } else if (IsBrisane8V()) {
        // Must precede the extended range test, which would otherwise give such an instrument
        // 10.0001.
        volts = 8.0001L;
    } else if (IsBrisanePlusTypeII() || HasExtendedRange()) {
        // A type II also satisfies IsBrisanePlus, so it has to be tested first or it would get
        // 20.0001.
        volts = 10.0001L;
    } else if (IsBrisanePlus()) {
        volts = 20.0001L;
    } else {
        volts = 4.0001L;
    }
    // Replaces whatever was chosen above, the scaled value included: booster 1 ends at 100.001,
    // not about 106.67. With noExtendedRange_ set the value from the branches stands.
    if (!noExtendedRange_) {
        if (booster == 1) volts = 100.001L;
        if (booster == 3) volts = 20.001L;
    }
    // Comes last so that it divides the final limit; 10.0001 becomes 0.200002.
    if (HasE50Module()) volts /= 50;
    return volts;
}

std::uint32_t TEnvoptionfile::ModelClassMask() const {
    const auto bitValue = [](unsigned k) { return std::uint32_t{1} << k; };
    // The order decides when several flags are set. DeriveFlags marks a Mirlo as a Brisane too, so
    // the Mirlo test must come before that one.
    if (flags_.IsMirlo) return bitValue(12);
    if (flags_.IsDunmere) return bitValue(11);
    if (flags_.IsGemmelS) return bitValue(10);
    // Editions 0 to 3 take bits 5 to 8, so edition 2 gives 0x80. A higher edition gives 0, which
    // matches no mask.
    if (flags_.IsBrisane) return flags_.PowerEdition <= 3 ? bitValue(5u + flags_.PowerEdition) : 0;
    if (flags_.IsPellixE) return bitValue(3);
    if (flags_.Has20V) return bitValue(1);
    if (flags_.IsPellix) return bitValue(2);
    return bitValue(0);
}

bool TEnvoptionfile::IsModelClass(std::uint32_t mask) const {
    // A mask may join several classes: 0x1E0 accepts a Brisane of edition 0 to 3.
    return (ModelClassMask() & mask) != 0;
}

void InstrumentRecordGlobals::Reset() {
    // Only forgets the record; its owner still destroys it.
    current_ = nullptr;
    programFolder_.clear();
}

InstrumentRecordGlobals& InstrumentRecords() {
    // Built on the first call, so it is ready even for a caller that runs during static
    // initialisation.
    static InstrumentRecordGlobals globals;
    return globals;
}
