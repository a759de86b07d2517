#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/gui_settings.h"

class Ttorvane0;

namespace platform {
class IClock;
class IMessageSink;
}  // namespace platform

// One row of the slot dialog: an attached instrument and the channel number stored in it.
struct SlotRow {
    std::string serial;            // the device list entry's text ("A04001")
    std::string firmware = "000";  // as the instrument reported it
    int channelNumber = 0;         // the up-down's position; only 0..255 can be written
    int rowNumber = 0;             // 1-based position in the device list

    bool operator==(const SlotRow&) const = default;
};

// The rules of the slot assignment dialog: which instrument carries which channel number, and
// the table of slot positions (serial per position 1..32) the device box names its entries
// from. Every instrument access opens the active channel's port on the row's device and closes
// it again, so the dialog is for a channel that is not connected. The channel, clock and sink
// outlive it. GUI thread only.
class SlotAssignment {
public:
    static constexpr int kMaxRows = kSlotPositionCount;
    static constexpr std::uint32_t kIdentifyWaitMs = 1000;
    static constexpr std::uint32_t kWriteWaitMs = 500;

    // slotFile: "kelvosoftchannels.ini"; fileWritable false (the file could not be read at
    // start) keeps it as it is.
    SlotAssignment(Ttorvane0& channel, platform::IClock& clock, platform::IMessageSink& messages,
                   std::filesystem::path slotFile, bool fileWritable);

    // One row per entry of the port's device list, at most 32; row i has channel number i.
    void BuildRows();
    std::vector<SlotRow>& Rows() { return rows_; }
    const std::vector<SlotRow>& Rows() const { return rows_; }

    // Rows are numbered from 1. A row whose device cannot be opened, or opens as another
    // instrument than the row names, is left as it is and nothing is sent.
    // The instrument signals itself.
    void IdentifyRow(int row);
    // The channel number and firmware version stored in the instrument into the row; false
    // when the instrument was not reached or did not answer.
    bool ReadRow(int row);
    // The row's channel number into the instrument, which then signals itself; false when the
    // instrument was not reached. Throws platform::RangeError, with nothing sent, when the
    // number does not fit one byte.
    bool WriteRow(int row);
    // "Read" and "Write": every row, then SaveSlotPositions. Write checks every number before
    // it writes any. The number of a row whose instrument was not reached (not plugged in, or
    // held by another channel) is not the instrument's: its instrument keeps the positions
    // the table gave it.
    void ReadAll();
    void WriteAll();
    // Slot position p gets the serial of the last row whose channel number is p ("S00000"
    // for none); the table goes to the port's slot list and to the slot file. Rows marked in
    // unreached instead keep the positions the slot list gave their serial.
    void SaveSlotPositions(const std::vector<bool>& unreached = {});

    // The slot table of the rows (index 0 is position 1).
    static SlotPositions PositionsOf(const std::vector<SlotRow>& rows);

private:
    SlotRow& Row(int row);
    // Opens the port on the row's device with the input drained; false when it stays closed.
    bool Open(int row);
    void Close();

    Ttorvane0& channel_;
    platform::IClock& clock_;
    platform::IMessageSink& messages_;
    std::filesystem::path slotFile_;
    bool fileWritable_;
    std::vector<SlotRow> rows_;
};
