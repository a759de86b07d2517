// The despatcher's uploads into the instrument's file system: a header, 64-byte blocks paced
// by the instrument's handshake line, a CRC-16 trailer and a two-byte verdict.

#include <array>
#include <string>

#include "instrument/comdespatcher.h"
#include "instrument/crc16.h"
#include "instrument/i_config_filebuffer.h"
#include "instrument/iresourcebase.h"
#include "instrument/link_host.h"
#include "instrument/upload_name.h"
#include "instrument/upload_progress.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/number_text.h"

namespace {

constexpr std::uint8_t kUploadLead = 'U';
// A full block; the last one carries what remains, so a file of 300000 bytes goes out as 4687 full
// blocks and one of 32 bytes.
constexpr std::size_t kBlockBytes = 64;
// The header gives the name length a single byte.
constexpr std::size_t kMaxNameBytes = 255;
// The header carries the size in three bytes.
constexpr std::size_t kMaxImageBytes = 0xFFFFFF;
constexpr std::uint32_t kVerdictTimeoutMs = 3000;
constexpr std::uint32_t kStartPauseMs = 10;
constexpr std::uint32_t kVerifyPauseMs = 100;
constexpr std::uint32_t kDiskBlockPauseMs = 5;
constexpr std::uint32_t kImageBlockPauseMs = 1;

// Indexed directly by entry number; slot 0 only fills the gap, as UploadEmbeddedFile lets no entry
// but 1 and 2 through.
constexpr std::array<const char*, 3> kEmbeddedNames = {"", "firmware.exe", "portboot.exe"};

}  // namespace

bool Tdespatch::UploadFile(const std::filesystem::path& path) {
    Tifilebuffer buffer;
    std::int32_t size = 0;
    try {
        size = buffer.LoadFromFile(path);
    } catch (const std::exception& e) {
        // Exchanges raise nothing, so a load failure ends here as a dialog and a false result.
        host_.ShowDialog(e.what());
        return false;
    }
    // Tighter than the three-byte size limit of the header, so a disk file that passes here can
    // fail in UploadImage only on its name.
    if (size > Tifilebuffer::kCapacity) {
        host_.ShowDialog("cannot upload '" + path.string() + "': " + std::to_string(size) +
                         " bytes exceed the " + std::to_string(Tifilebuffer::kCapacity) +
                         "-byte limit");
        return false;
    }
    const std::string name = InstrumentFileName(path);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    buffer.ReadNext(bytes);
    return UploadImage(name, bytes, UploadPacing::AfterBlock);
}

bool Tdespatch::UploadEmbeddedFile(std::int32_t entry) {
    return UploadEmbeddedFile(entry, iresourcebase::ProgramContainer());
}

bool Tdespatch::UploadEmbeddedFile(std::int32_t entry, const ResourceContainer& container) {
    // This test also guards the lookup in kEmbeddedNames below, which is not range-checked.
    if (entry != 1 && entry != 2) {
        host_.ShowDialog("cannot upload stored entry " + std::to_string(entry) +
                         ": only the program images 1 and 2 go to the instrument");
        return false;
    }
    std::vector<std::uint8_t> image;
    if (!container.GetEntry(entry, image)) {
        host_.ShowDialog(iresourcebase::MissingEntryText(entry));
        return false;
    }
    return UploadImage(kEmbeddedNames[static_cast<std::size_t>(entry)], image,
                       UploadPacing::BeforeBlock);
}

// Runs one transfer from start to verdict. Refusals come before the port or the poll handler is
// touched; past that point every path runs on to the trailer, the verdict and RestorePollHandler.
// An empty image skips the block loop and sends a trailer of two zero bytes.
bool Tdespatch::UploadImage(std::string_view name, std::span<const std::uint8_t> image,
                            UploadPacing pacing) {
    if (name.empty() || name.size() > kMaxNameBytes || image.size() > kMaxImageBytes) {
        host_.ShowDialog("cannot upload '" + std::string(name) + "': the name needs 1 to " +
                         std::to_string(kMaxNameBytes) + " bytes and the file at most " +
                         std::to_string(kMaxImageBytes) + " bytes");
        return false;
    }
    // The loop below pumps messages, and a poll arriving that way could consume the verdict bytes.
    // The link mode itself stays unchanged.
    pollHandler_ = PollHandler::None;
    port_.SetFlowControl(true);
    const auto size = static_cast<std::uint32_t>(image.size());
    // The size goes low byte first: 300000 is 0x0493E0 and is sent as E0 93 04. The size check
    // above makes the top part fit one byte.
    std::vector<std::uint8_t> header{
        kUploadLead, static_cast<std::uint8_t>(name.size()), static_cast<std::uint8_t>(size & 0xFF),
        static_cast<std::uint8_t>((size >> 8) & 0xFF), static_cast<std::uint8_t>(size >> 16)};
    header.insert(header.end(), name.begin(), name.end());
    // A stored image's receiver, the boot shell, toggles its line as soon as the header came,
    // ready for the first block: the level to wait on is the one before the header.
    bool level = GetHandshakeLine();
    port_.WriteBlock(static_cast<std::uint32_t>(header.size()), header);
    FlushInput();
    Status(1, "upload " + std::string(name));

    // One tick back, so that elapsed is at least 1 and the rate below never divides by zero, even
    // if no tick passes.
    const std::uint32_t start = clock_.TickCount() - 1;
    std::uint32_t sent = 0;
    std::uint16_t crc = 0;
    clock_.Sleep(kStartPauseMs);
    // Disk files: the line must be high before the first block.
    if (pacing == UploadPacing::AfterBlock) {
        (void)WaitHandshakeToggle(false);
        // The wait after the first block is then for the line to leave high, after the second for
        // it to leave low, and so on.
        level = true;
    }
    // The instrument stopped taking blocks: the trailer and the verdict still come, as the
    // instrument expects them, but the file is not whole whatever the verdict says.
    bool everyBlock = true;
    while (sent < size) {
        // The last block may be short: an image of 100 bytes goes as 64 and then 36.
        const std::size_t chunk = std::min<std::size_t>(kBlockBytes, size - sent);
        const std::span<const std::uint8_t> block = image.subspan(sent, chunk);
        if (!WritePacedBlock(block, sent, pacing, level)) {
            host_.ShowDialog("timeout 1");
            everyBlock = false;
            break;
        }
        // The checksum runs on from block to block through crc and covers the file's bytes only,
        // not the header.
        Crc16Array(block, chunk, crc);
        if (pacing == UploadPacing::BeforeBlock) clock_.Sleep(kImageBlockPauseMs);
        sent += static_cast<std::uint32_t>(chunk);
        Status(2, std::to_string(sent) + " bytes transferred");
        // Bytes per millisecond equal kB/s: 6400 bytes after 800 ms show as 8.0.
        const std::uint32_t elapsed = platform::TicksSince(start, clock_.TickCount());
        Status(3, platform::FormatFloat("#0.0##", static_cast<long double>(sent) /
                                                      static_cast<long double>(elapsed)) +
                      " kB/s");
        if (uploadProgress_ != nullptr) uploadProgress_->ShowProgress(sent, size);
        // Keeps the windows alive during a long transfer; polling is off, so the pump does not
        // read the port through Poll.
        clock_.ProcessMessages();
    }
    if (uploadProgress_ != nullptr) uploadProgress_->ShowUploadComplete();
    clock_.ProcessMessages();
    // Low byte first, like the size: a checksum of 0x1234 is sent as 34 12.
    const std::array<std::uint8_t, 2> trailer{static_cast<std::uint8_t>(crc & 0xFF),
                                              static_cast<std::uint8_t>(crc >> 8)};
    port_.WriteBlock(2, trailer);

    replies_.acknowledged = false;
    Status(1, "verifying " + std::string(name));
    clock_.ProcessMessages();
    clock_.Sleep(kVerifyPauseMs);
    std::uint8_t lead = 0;
    std::uint8_t status = 0;
    // The wait comes first, so the lead byte is read only once something has arrived.
    const bool leadCame =
        platform::WaitUntil(clock_, kVerdictTimeoutMs, [this] { return port_.DataAvailable(); }) &&
        port_.ReadByte(lead);
    const bool verdict = leadCame && port_.ReadByte(status);
    // Without a verdict the status is forced to 0, so 0 alone does not mean success; verdict has
    // to be tested with it.
    if (!verdict) status = 0;
    replies_.lastStatus = status;
    if (status != 0) host_.LinkMessage("uploading err " + std::to_string(status));
    if (!verdict) host_.LinkMessage("error during file upload");
    ShowUploadEnd(name, verdict, status);
    RestorePollHandler();
    port_.SetFlowControl(true);
    return everyBlock && verdict && status == 0;
}

// Sends one block in step with the handshake line. level is the state the line is expected to
// leave; it flips after each successful wait, because the instrument signals by a change and not
// by a fixed level. The caller must pass the same variable for every block.
bool Tdespatch::WritePacedBlock(std::span<const std::uint8_t> block, std::uint32_t offset,
                                UploadPacing pacing, bool& level) {
    const auto count = static_cast<std::uint32_t>(block.size());
    if (pacing == UploadPacing::BeforeBlock) {
        // Here the toggle means ready for a block, so it must come before the write. If the line
        // was low before the header, the first block waits for high and the second for low.
        if (!WaitHandshakeToggle(level)) return false;
        level = !level;
        if (!port_.WriteBlock(count, block))
            host_.ShowDialog("com block write error at " + std::to_string(offset));
        return true;
    }
    if (!port_.WriteBlock(count, block))
        host_.ShowDialog("com block write error at " + std::to_string(offset));
    // Here the toggle answers the block just written, so the wait follows the write.
    if (!WaitHandshakeToggle(level)) return false;
    clock_.Sleep(kDiskBlockPauseMs);
    level = !level;
    return true;
}

void Tdespatch::ShowUploadEnd(std::string_view name, bool verdict, std::uint8_t status) {
    const std::string file(name);
    std::string panel;
    std::string window;
    // Status 0 also arrives here when no verdict came; the window text tells the two apart by
    // verdict.
    switch (status) {
        case 0:
            panel = "complete " + file;
            window = verdict ? "complete " : "timeout error";
            break;
        case 1:
            panel = "rec. error " + file;
            window = "rec. error ";
            break;
        case 2:
            panel = "crc error " + file;
            window = "crc error ";
            break;
        default:
            panel = window = "error code : " + std::to_string(status);
            break;
    }
    Status(1, panel);
    if (uploadProgress_ == nullptr) return;
    uploadProgress_->SetUploadStatus(window);
    if (verdict && status == 0) uploadProgress_->SetStatusLabel("Upload complete, and verified");
}

// Works from the mode alone, so it undoes the suspension in UploadImage without a saved handler.
// In Silent, the mode callers set around UploadFile, polling stays off.
void Tdespatch::RestorePollHandler() {
    switch (mode_) {
        case LinkMode::Text:
            pollHandler_ = PollHandler::Text;
            break;
        case LinkMode::Ready:
        case LinkMode::Scan:
            pollHandler_ = PollHandler::Parser;
            break;
        case LinkMode::Closed:
        case LinkMode::Exchange:
        case LinkMode::Silent:
            pollHandler_ = PollHandler::None;
            break;
    }
}
