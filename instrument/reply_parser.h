#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

class ILinkDataManager;
class ILinkHost;

// Where the reply parser reads the instrument's bytes: the channel's port, or memory in
// benchmarks. A read waits at most the port's read time-out and is true only when the whole
// count arrived; the bytes of a short read are consumed all the same.
class IReplySource {
public:
    virtual ~IReplySource();
    virtual std::uint32_t BytesAvailable() = 0;
    virtual bool ReadByte(std::uint8_t& byte) = 0;
    virtual bool ReadBlock(std::span<std::uint8_t> bytes) = 0;
};

// The despatcher's fields that acknowledgements and answers fill.
struct ReplyState {
    bool acknowledged = true;  // an acknowledgement record arrived since the flag was cleared
    // The last acknowledgement carried status 0 (or had no status to refuse with).
    bool accepted = true;
    // The 9 bytes of the last query and, after the answer, the 9 answer bytes.
    std::array<std::uint8_t, 16> queryBuffer{};
    std::uint8_t lastStatus = 0;
};

// Reads the instrument's typed records (points, cycle marks, AC and impedance blocks, progress,
// booster and open-circuit records, acknowledgements, error codes, the end of a scan) and hands
// them to the data manager, the reply state and the host. Two forms: the poll form handles
// every record the instrument streams during a scan; the acknowledgement form, used while a
// framed exchange waits, handles the records that can arrive then. Every record is consumed
// whole; a body still short after the read time-out is dropped and counted, never completed
// with stale bytes. Owned by the despatcher. GUI thread only.
//
// A point record without a checksum has nothing that shows it arrived whole: one cut short
// and followed at once by the next record reads that record's first bytes as its own. So
// while a scan is open the poll form holds each such point until the byte after it starts a
// record; when that byte starts none, the held bytes are searched for a record start, and
// from there they are read again (the held point is dropped and counted as cut short). A
// held point is stored before the record that follows it, or by ReleaseHeld when the scan
// ends without one.
class ReplyParser {
public:
    enum class Form { Poll, Acknowledgement };

    ReplyParser(IReplySource& source, ILinkHost& host, ReplyState& state);

    // Reads and handles one record. Returns the point bytes it counts towards a poll's limit,
    // or nothing when no lead byte could be read. Poll form only counts.
    std::optional<std::uint32_t> ParseRecord(Form form, ILinkDataManager& data);

    // Stores the held point, if any, and returns its counted bytes. The despatcher calls it
    // before it closes the scan. Throws what the data manager throws; the point is let go
    // all the same.
    std::uint32_t ReleaseHeld(ILinkDataManager& data);
    bool HoldsPoint() const { return !held_.empty(); }
    // Bytes the parser read ahead and reads again before the source's.
    std::uint32_t BytesReadAhead() const {
        return static_cast<std::uint32_t>(ahead_.size() - aheadAt_);
    }
    // The bytes of the held point.
    std::uint32_t BytesHeld() const { return static_cast<std::uint32_t>(held_.size()); }
    // The input is flushed: what was read ahead goes with it.
    void DropReadAhead() {
        ahead_.clear();
        aheadAt_ = 0;
    }

    // 'y' verified: the last 'y' record had a correct checksum.
    bool YVerified() const { return yVerified_; }
    void ClearYVerified() { yVerified_ = false; }
    // 'z' seen: a correct 'z' record arrived since the last mode change or end of scan.
    bool ZSeen() const { return zSeen_; }
    void ClearZSeen() { zSeen_ = false; }
    // Records dropped because their body did not arrive whole.
    std::uint32_t ShortRecords() const { return shortRecords_; }
    // After ParseRecord threw: the counted bytes of the records it stored before the one that
    // threw. Reading clears it.
    std::uint32_t TakeCountedBeforeFault() { return std::exchange(countedBeforeFault_, 0); }

    // A scan this link started is running: only then do the records of a scan (points,
    // cycles, impedance blocks, progress, the end of the scan) reach the data manager. Records
    // outside a scan, late ones of a scan the host already ended included, are read whole,
    // dropped and counted with a service line; the idle readings (booster-type record) and
    // the acknowledgements are handled in any case.
    bool ScanOpen() const { return scanOpen_; }
    void SetScanOpen(bool open) { scanOpen_ = open; }
    std::uint32_t StrayRecords() const { return strayRecords_; }
    // Points lost to a bad 'z' checksum, unknown lead bytes, and the error records of the
    // instrument with the last code, counted since the parser was made.
    std::uint32_t BadChecksums() const { return badChecksums_; }
    std::uint32_t UnknownBytes() const { return unknownBytes_; }
    std::uint32_t ErrorRecords() const { return errorRecords_; }
    std::uint8_t LastErrorCode() const { return lastErrorCode_; }

    // The end of a scan (sub-code 0); the despatcher installs it.
    std::function<void()> OnScanEnd;

private:
    // Bytes read ahead at once while short point records stream: 32 of them.
    static constexpr std::size_t kShortPointReadAhead = 32 * 12;

    bool ReadByte(std::uint8_t& byte);
    // Whether a whole short point record and another's start come next; reads ahead for it.
    bool ShortPointFollows();
    // Whether the bytes read ahead hold a whole short point record at at and another's start
    // behind it.
    bool ShortPointAt(std::size_t at) const;
    // Stores the short point records read ahead that another record's start follows; returns
    // their counted bytes.
    std::uint32_t AddStreamedShortPoints(ILinkDataManager& data);
    // Once checksummed points arrive in a poll, the plain copies of the same points are ignored.
    bool PlainPointsIgnored(bool poll) const { return poll && zSeen_; }
    // A short point record's ten bytes on the latest record, to the data manager; in a poll,
    // not once checksummed points arrived.
    void AddShortPoint(std::span<const std::uint8_t> body, bool poll, bool live,
                       ILinkDataManager& data);
    // Puts bytes back in front of what is still to be read, in their order.
    void GiveBack(std::span<const std::uint8_t> bytes);
    bool ReadBody(std::span<std::uint8_t> bytes);
    // Whether lead starts a record: a record lead, and 'D' whatever its sub-code.
    bool StartsRecord(std::uint8_t lead);
    // Gives back the held bytes from the first record start inside them, and lead after
    // them; false when they hold no record start.
    bool Resync(std::uint8_t lead);
    std::uint32_t StorePointG(std::span<const std::uint8_t> body, ILinkDataManager& data);
    std::uint32_t ParseD(Form form, ILinkDataManager& data);
    std::uint32_t HandleD(std::uint8_t code, std::span<const std::uint8_t> body, Form form,
                          ILinkDataManager& data);
    void ParseRecord7(Form form, ILinkDataManager& data);
    void ParseCycle(Form form, ILinkDataManager& data);
    void ParseChecksummed(std::uint8_t lead, Form form, ILinkDataManager& data);
    // Two raw values from their 4 bytes, on the latest record.
    void AddPair(std::span<const std::uint8_t> pair, ILinkDataManager& data);
    void Acknowledge(std::uint8_t lead, Form form);
    bool NothingWaiting() { return BytesReadAhead() == 0 && source_.BytesAvailable() == 0; }
    // False, with the record counted as stray, when a scan record comes outside a scan.
    bool InScan(std::uint8_t lead, std::uint8_t subCode);

    IReplySource& source_;
    ILinkHost& host_;
    ReplyState& state_;
    bool yVerified_ = false;
    // The body of the last verified 'y' record, which the 'z' record after it completes.
    std::array<std::uint8_t, 10> yBody_{};
    bool zSeen_ = false;
    std::uint32_t shortRecords_ = 0;
    std::uint32_t countedBeforeFault_ = 0;
    bool scanOpen_ = false;
    std::uint32_t strayRecords_ = 0;
    std::uint32_t badChecksums_ = 0;
    std::uint32_t unknownBytes_ = 0;
    std::uint32_t errorRecords_ = 0;
    std::uint8_t lastErrorCode_ = 0;
    // The held point record from its lead byte on; empty when none is held.
    std::vector<std::uint8_t> held_;
    // Bytes read ahead, and bytes given back, read before the source's from aheadAt_ on. While
    // short point records stream they are read ahead in blocks; a byte or two given back goes
    // in front of aheadAt_ where those were read.
    std::vector<std::uint8_t> ahead_;
    std::size_t aheadAt_ = 0;
};
