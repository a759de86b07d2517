/*
 * Lists the connected instruments as rows, reads or writes the channel number an instrument holds,
 * and records which serial belongs to which slot position. A row operation opens the port on that
 * row's device, does its work and closes the port again. The bulk runs go through the rows one by
 * one, note which could not be reached, and pass that to SaveSlotPositions, which updates the slot
 * list in memory and then the slot file. BuildRows must run first, as the other calls address its
 * rows by 1-based number.
 */
#include "app/slot_assignment.h"

#include <algorithm>
#include <array>
#include <exception>
#include <utility>

#include "channel/torvane0.h"
#include "instrument/comdespatcher.h"
#include "instrument/envoptionfile.h"
#include "instrument/qvb_bdirect.h"
#include "instrument/qvb_direct.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/ini_file.h"
#include "platform/message_sink.h"

namespace {

constexpr char kSlotSection[] = "Slotpositions";
constexpr std::uint16_t kIdentifyLong = 10;
constexpr std::uint16_t kIdentifyShort = 3;
constexpr std::uint16_t kIdentifyTimes = 30;

// WriteRow narrows the number to a byte, so 256 would reach the instrument as 0 without this
// check.
void CheckChannelNumber(int number) {
    if (number < 0 || number > 255) throw platform::RangeError();
}

}  // namespace

SlotAssignment::SlotAssignment(Ttorvane0& channel, platform::IClock& clock,
                               platform::IMessageSink& messages, std::filesystem::path slotFile,
                               bool fileWritable)
    : channel_(channel),
      clock_(clock),
      messages_(messages),
      slotFile_(std::move(slotFile)),
      fileWritable_(fileWritable) {}

void SlotAssignment::BuildRows() {
    rows_.clear();
    const std::vector<SlotListEntry>& entries = channel_.Despatcher().Port().SlotList().Entries();
    const int count = std::min(static_cast<int>(entries.size()), kMaxRows);
    for (int i = 1; i <= count; ++i) {
        SlotRow row;
        row.serial = entries[static_cast<std::size_t>(i - 1)].text;
        // A provisional number, the position in the list, until ReadRow replaces it with the
        // instrument's own.
        row.channelNumber = i;
        row.rowNumber = i;
        rows_.push_back(std::move(row));
    }
}

void SlotAssignment::IdentifyRow(int row) {
    // Called only for its range check, so a bad row number throws before the port is touched.
    Row(row);
    if (!Open(row)) return;
    channel_.InstrumentControl().Identify(kIdentifyLong, kIdentifyTimes);
    clock_.Sleep(kIdentifyWaitMs);
    Close();
}

bool SlotAssignment::ReadRow(int row) {
    SlotRow& target = Row(row);
    if (!Open(row)) return false;
    std::array<std::uint16_t, 4> words{};
    const bool read = channel_.DirectControl().ReadChannelNumber(words);
    // Closed before the result is tested, so a failed read leaves no port open; the row then keeps
    // its previous values.
    Close();
    if (!read) return false;
    target.channelNumber = words[0];
    target.firmware = std::to_string(words[1]);
    return true;
}

bool SlotAssignment::WriteRow(int row) {
    const SlotRow& source = Row(row);
    // Checked before Open, so a refused number never gets as far as the port.
    CheckChannelNumber(source.channelNumber);
    if (!Open(row)) return false;
    channel_.InstrumentControl().SetChannelNumber(static_cast<std::uint8_t>(source.channelNumber));
    channel_.InstrumentControl().Identify(kIdentifyShort, kIdentifyTimes);
    clock_.Sleep(kWriteWaitMs);
    Close();
    return true;
}

void SlotAssignment::ReadAll() {
    std::vector<bool> unreached;
    for (const SlotRow& row : std::vector<SlotRow>(rows_))
        unreached.push_back(!ReadRow(row.rowNumber));
    SaveSlotPositions(unreached);
}

void SlotAssignment::WriteAll() {
    // The whole list is checked before the first write; otherwise a bad number in the last row
    // would throw with the earlier instruments already renumbered.
    for (const SlotRow& row : rows_) CheckChannelNumber(row.channelNumber);
    std::vector<bool> unreached;
    for (const SlotRow& row : std::vector<SlotRow>(rows_))
        unreached.push_back(!WriteRow(row.rowNumber));
    SaveSlotPositions(unreached);
}

// unreached runs parallel to rows_; a row beyond its end counts as reached, so an empty vector
// saves every row.
void SlotAssignment::SaveSlotPositions(const std::vector<bool>& unreached) {
    Tkxs_slotlist& slots = channel_.Despatcher().Port().SlotList();
    std::vector<SlotRow> reached;
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (i >= unreached.size() || !unreached[i]) reached.push_back(rows_[i]);
    SlotPositions positions = PositionsOf(reached);
    // An unreached instrument keeps its old position unless a reached one now claims it: if it
    // held position 3 and no other row reports 3, it stays there. The comparison needs the old
    // slot list, so SetSlot may only run after this loop.
    for (std::size_t i = 0; i < rows_.size() && i < unreached.size(); ++i) {
        if (!unreached[i]) continue;
        for (int p = 1; p <= kSlotPositionCount; ++p) {
            std::string& position = positions[static_cast<std::size_t>(p - 1)];
            if (position == kNoSlotSerial && slots.Slot(p) == rows_[i].serial)
                position = rows_[i].serial;
        }
    }
    for (int p = 1; p <= kSlotPositionCount; ++p)
        slots.SetSlot(p, positions[static_cast<std::size_t>(p - 1)]);
    // The list in memory is already updated here, so the new positions apply even when the file
    // may not be written or writing it fails.
    if (!fileWritable_) return;
    try {
        platform::IniFile ini(slotFile_);
        ini.EraseSection(kSlotSection);
        WriteSlotPositions(ini, positions);
        ini.UpdateFile();
    } catch (const std::exception& error) {
        messages_.ShowMessage(platform::MessageKind::Error, error.what());
    }
}

// Numbers outside 1..kSlotPositionCount get no position. Of two rows with the same number the
// later wins: if rows 1 and 4 both hold 2, position 2 gets row 4's serial.
SlotPositions SlotAssignment::PositionsOf(const std::vector<SlotRow>& rows) {
    SlotPositions positions;
    positions.fill(kNoSlotSerial);
    for (const SlotRow& row : rows)
        if (row.channelNumber >= 1 && row.channelNumber <= kSlotPositionCount)
            positions[static_cast<std::size_t>(row.channelNumber - 1)] = row.serial;
    return positions;
}

SlotRow& SlotAssignment::Row(int row) {
    if (row < 1 || row > static_cast<int>(rows_.size())) throw platform::RangeError();
    return rows_[static_cast<std::size_t>(row - 1)];
}

// On true the port is open and the caller must Close it; on false it has been left closed.
bool SlotAssignment::Open(int row) {
    Tdespatch& despatch = channel_.Despatcher();
    // A port still open (a connect that failed) is another device's: the row's is opened.
    if (despatch.IsPortOpen()) despatch.SetPortOpen(false);
    despatch.Port().SetSelectedEntry(row - 1);
    despatch.SetPortOpen(true);
    if (!despatch.IsPortOpen()) return false;
    // The list was taken when the dialog opened: after a device went away the same position
    // may open another instrument, which must not get this row's number.
    if (channel_.Record().GetSerialNumber() != RecordSerialOf(Row(row).serial)) {
        Close();
        return false;
    }
    despatch.FlushInput();
    return true;
}

void SlotAssignment::Close() { channel_.Despatcher().SetPortOpen(false); }
