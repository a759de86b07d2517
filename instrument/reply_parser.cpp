#include "instrument/reply_parser.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "instrument/crc16.h"
#include "instrument/link_data_manager.h"
#include "instrument/link_host.h"
#include "instrument/point_record.h"
#include "platform/byte_order.h"

IReplySource::~IReplySource() = default;

namespace {

using Form = ReplyParser::Form;

constexpr std::size_t kChecksummedBytes = 10;
constexpr std::uint16_t kBadPointWord = 0x7000;
constexpr std::uint8_t kBadPointRange = 9;
constexpr std::uint8_t kMaxRangeIndex = 14;
constexpr long double kTimerTickS = 125e-9L;
constexpr long double kHarmonicLimitHz = 91.0L;
constexpr std::uint8_t kHarmonicFactors[] = {9, 7, 5, 3, 1};
constexpr std::uint8_t kLiveRecordKind = 4;
constexpr std::uint8_t kIdleReadingSubCode = 11;

// 'D' sub-codes with a fixed body, what the poll form counts for them, whether the
// acknowledgement form handles them (the others it consumes and ignores) and whether they are
// points without a checksum, which the poll form holds until a record start follows.
struct SubCode {
    std::uint8_t code;
    std::uint16_t bodyBytes;
    std::uint32_t counted;
    bool inAcknowledgement;
    bool heldPoint;
};

constexpr SubCode kSubCodes[] = {
    {0, 0, 0, true, false},     {1, 4, 6, true, true},      {9, 16, 18, true, false},
    {10, 10, 12, true, true},   {11, 10, 0, true, false},   {16, 16, 18, true, true},
    {17, 16, 18, false, true},  {18, 16, 18, false, true},  {21, 1, 0, true, false},
    {22, 2, 0, true, false},    {91, 40, 42, false, true},  {128, 80, 82, false, true},
    {129, 144, 0, false, true}, {130, 144, 0, false, true}, {131, 208, 0, false, true},
    {201, 16, 18, true, true},  {254, 0, 0, true, false},
};

// The longest fixed body, of sub-code 131.
constexpr std::size_t kLongestBody = 208;

// The sub-codes of variable length.
constexpr std::uint8_t kRecord7 = 7;
constexpr std::uint8_t kCycleRecord = 31;

// The sub-codes by their byte: every record of a scan looks its sub-code up, and a held
// point looks up the one after it as well.
class SubCodeTable {
public:
    constexpr SubCodeTable() {
        for (const SubCode& sub : kSubCodes) fixed_[sub.code] = &sub;
        known_[kRecord7] = true;
        known_[kCycleRecord] = true;
        for (const SubCode& sub : kSubCodes) known_[sub.code] = true;
    }
    constexpr const SubCode* Find(std::uint8_t code) const { return fixed_[code]; }
    constexpr bool IsKnown(std::uint8_t code) const { return known_[code]; }

private:
    std::array<const SubCode*, 256> fixed_{};
    std::array<bool, 256> known_{};
};

constexpr SubCodeTable kSubCodeTable;

// The short point record, which a scan streams most: 'D', its sub-code and ten bytes.
constexpr std::uint8_t kShortPoint = 10;
constexpr std::size_t kShortPointBytes = 12;
constexpr std::uint32_t kShortPointCounted = kSubCodeTable.Find(kShortPoint)->counted;

const SubCode* FindSubCode(std::uint8_t code) { return kSubCodeTable.Find(code); }

bool IsKnownSubCode(std::uint8_t code) { return kSubCodeTable.IsKnown(code); }

bool IsLeadOf(std::string_view leads, std::uint8_t byte) {
    return leads.find(static_cast<char>(byte)) != std::string_view::npos;
}

constexpr std::string_view kLeads = "DEGacmprfuqsyz";
// The leads a scan streams; a record start searched for inside held bytes is one of these,
// which keeps a stray acknowledgement byte in a point's data from being taken for one.
constexpr std::string_view kScanLeads = "DEGyz";

// "G" or "D <sub-code>" of a record from its lead byte on.
std::string RecordName(std::span<const std::uint8_t> record) {
    std::string name(1, static_cast<char>(record[0]));
    if (record[0] == 'D') name += " " + std::to_string(record[1]);
    return name;
}

std::string HexByte(std::uint8_t byte) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    return {kDigits[byte >> 4], kDigits[byte & 0x0F]};
}

std::uint8_t ChecksumOf(std::span<const std::uint8_t> bytes) {
    std::uint16_t crc = 0;
    Crc16Array(bytes, bytes.size(), crc);
    return static_cast<std::uint8_t>(crc & 0xFF);
}

// The latest record with the fields the front of a record on the wire carries.
PointRecord OnLatest(const ILinkDataManager& data, std::span<const std::uint8_t> front) {
    PointRecord record = data.LatestRecord();
    ReadPointBytes(front, record);
    return record;
}

// The latest record with the two raw values of a pair: the points of a scan come this way, so
// the two words are read here rather than through ReadPointBytes' field checks.
PointRecord PairOnLatest(const ILinkDataManager& data, std::span<const std::uint8_t, 4> pair) {
    PointRecord record = data.LatestRecord();
    record.firstWord = platform::ReadU16Le(&pair[0]);
    record.secondWord = platform::ReadU16Le(&pair[2]);
    return record;
}

}  // namespace

ReplyParser::ReplyParser(IReplySource& source, ILinkHost& host, ReplyState& state)
    : source_(source), host_(host), state_(state) {}

bool ReplyParser::InScan(std::uint8_t lead, std::uint8_t subCode) {
    if (scanOpen_) return true;
    ++strayRecords_;
    const std::array<std::uint8_t, 2> record{lead, subCode};
    host_.ServiceLine("record " + RecordName(record) + " outside a scan dropped (" +
                      std::to_string(strayRecords_) + " so far)");
    return false;
}

bool ReplyParser::ReadByte(std::uint8_t& byte) {
    if (aheadAt_ == ahead_.size()) return source_.ReadByte(byte);
    byte = ahead_[aheadAt_++];
    return true;
}

void ReplyParser::GiveBack(std::span<const std::uint8_t> bytes) {
    if (bytes.size() <= aheadAt_) {
        aheadAt_ -= bytes.size();
        std::copy(bytes.begin(), bytes.end(),
                  ahead_.begin() + static_cast<std::ptrdiff_t>(aheadAt_));
    } else {
        ahead_.insert(ahead_.begin() + static_cast<std::ptrdiff_t>(aheadAt_), bytes.begin(),
                      bytes.end());
    }
}

bool ReplyParser::ReadBody(std::span<std::uint8_t> bytes) {
    const std::size_t replayed = std::min<std::size_t>(bytes.size(), BytesReadAhead());
    std::copy_n(ahead_.begin() + static_cast<std::ptrdiff_t>(aheadAt_), replayed, bytes.begin());
    aheadAt_ += replayed;
    const std::span<std::uint8_t> rest = bytes.subspan(replayed);
    if (rest.empty() || source_.ReadBlock(rest)) return true;
    ++shortRecords_;
    return false;
}

bool ReplyParser::StartsRecord(std::uint8_t lead) {
    // Every 'D' starts a record, also one of a sub-code this program does not know (newer
    // firmware), which is read and ignored: the point before it is whole.
    return lead == 'D' || IsLeadOf(kLeads, lead);
}

bool ReplyParser::Resync(std::uint8_t lead) {
    for (std::size_t i = 1; i < held_.size(); ++i) {
        if (!IsLeadOf(kScanLeads, held_[i])) continue;
        const std::uint8_t next = i + 1 < held_.size() ? held_[i + 1] : lead;
        if (held_[i] == 'D' && !IsKnownSubCode(next)) continue;
        GiveBack({&lead, 1});
        GiveBack(std::span(held_).subspan(i));
        ++shortRecords_;
        host_.ServiceLine("record " + RecordName(held_) + " cut short; read again from its byte " +
                          std::to_string(i));
        held_.clear();
        return true;
    }
    return false;
}

bool ReplyParser::ShortPointAt(std::size_t at) const {
    if (ahead_.size() - at < kShortPointBytes + 2) return false;
    const std::uint8_t* next = ahead_.data() + at;
    return next[0] == 'D' && next[1] == kShortPoint && next[kShortPointBytes] == 'D' &&
           next[kShortPointBytes + 1] == kShortPoint;
}

bool ReplyParser::ShortPointFollows() {
    if (BytesReadAhead() < kShortPointBytes + 2) {
        const std::uint32_t available = source_.BytesAvailable();
        if (BytesReadAhead() + available < kShortPointBytes + 2) return false;
        // Whole records of a poll are waiting as a rule: several are read at once.
        ahead_.erase(ahead_.begin(), ahead_.begin() + static_cast<std::ptrdiff_t>(aheadAt_));
        aheadAt_ = 0;
        const std::size_t kept = ahead_.size();
        ahead_.resize(kept + std::min<std::size_t>(available, kShortPointReadAhead));
        if (!source_.ReadBlock(std::span(ahead_).subspan(kept))) {
            // The source said the bytes were there: what it handed over cannot be told.
            ahead_.resize(kept);
            ++shortRecords_;
            return false;
        }
    }
    return ShortPointAt(aheadAt_);
}

void ReplyParser::AddShortPoint(std::span<const std::uint8_t> body, bool poll, bool live,
                                ILinkDataManager& data) {
    if (PlainPointsIgnored(poll)) return;
    PointRecord point = OnLatest(data, body.first(10));
    point.Set(PointRecord::kAnalogSample, false);
    data.AddRecordPoint(point, live);
}

std::uint32_t ReplyParser::AddStreamedShortPoints(ILinkDataManager& data) {
    // A scan streams short point records back to back. Each would be held, and stored by the
    // call after, once the start of another behind it was read: every such record read ahead
    // is stored at once, in one call.
    std::array<PointRecord, kShortPointReadAhead / kShortPointBytes> points;
    std::size_t count = 0;
    const PointRecord latest = data.LatestRecord();
    for (std::size_t at = aheadAt_; count < points.size() && ShortPointAt(at);
         at += kShortPointBytes) {
        PointRecord& point = points[count++];
        point = latest;
        ReadPointFront(std::span<const std::uint8_t, 10>(ahead_.data() + at + 2, 10), point);
        point.Set(PointRecord::kAnalogSample, false);
    }
    const std::uint32_t counted = static_cast<std::uint32_t>(count) * kShortPointCounted;
    if (PlainPointsIgnored(true)) {
        aheadAt_ += count * kShortPointBytes;
        return counted;
    }
    std::size_t taken = 0;
    try {
        data.AddRecordPoints(std::span(points.data(), count), taken);
    } catch (...) {
        // The record that threw is the only loss: those before it are stored and counted, the
        // ones behind it are still to be read.
        const std::size_t read = std::max<std::size_t>(taken, 1);
        aheadAt_ += read * kShortPointBytes;
        countedBeforeFault_ = static_cast<std::uint32_t>(read - 1) * kShortPointCounted;
        throw;
    }
    aheadAt_ += count * kShortPointBytes;
    return counted;
}

std::optional<std::uint32_t> ReplyParser::ParseRecord(Form form, ILinkDataManager& data) {
    countedBeforeFault_ = 0;
    if (form == Form::Poll && scanOpen_ && held_.empty() && ShortPointFollows())
        return AddStreamedShortPoints(data);
    std::uint8_t lead = 0;
    if (!ReadByte(lead)) return std::nullopt;
    if (!held_.empty()) {
        if (!StartsRecord(lead) && Resync(lead)) return 0;
        // The lead is read again once the held point is stored.
        GiveBack({&lead, 1});
        return ReleaseHeld(data);
    }
    const bool poll = form == Form::Poll;
    switch (lead) {
        case 'D': {
            const std::uint32_t counted = ParseD(form, data);
            return poll ? counted : 0;
        }
        case 'E': {
            std::uint8_t code = 0;
            if (!ReadBody({&code, 1})) return 0;
            ++errorRecords_;
            lastErrorCode_ = code;
            host_.InstrumentError(code);
            return 0;
        }
        case 'G': {
            std::array<std::uint8_t, 5> body{};
            if (!ReadBody(body)) return 0;
            if (!poll) {
                host_.LinkMessage("G");
                return 0;
            }
            if (scanOpen_) {
                held_.assign({lead});
                held_.insert(held_.end(), body.begin(), body.end());
                return 0;
            }
            return StorePointG(body, data);
        }
        case 'y':
        case 'z':
            ParseChecksummed(lead, form, data);
            return poll ? kChecksummedBytes + 2 : 0;
        case 'a':
        case 'c':
        case 'm':
        case 'p':
        case 'r':
        case 'f':
        case 'u':
        case 'q':
            Acknowledge(lead, form);
            return 0;
        case 's':
            return 0;
        default:
            ++unknownBytes_;
            if (poll)
                host_.ServiceLine("errchar: " + HexByte(lead) + " " + static_cast<char>(lead));
            else
                host_.LinkMessage(std::string(1, static_cast<char>(lead)));
            return 0;
    }
}

std::uint32_t ReplyParser::ReleaseHeld(ILinkDataManager& data) {
    if (held_.empty()) return 0;
    // Copied out, so that held_ keeps its buffer for the next point (one is held per point)
    // and is empty while the data manager stores this one.
    std::array<std::uint8_t, 2 + kLongestBody> held;
    const std::span<const std::uint8_t> bytes(held.data(), held_.size());
    std::copy(held_.begin(), held_.end(), held.begin());
    held_.clear();
    if (held[0] == 'G') return StorePointG(bytes.subspan(1), data);
    return HandleD(held[1], bytes.subspan(2), Form::Poll, data);
}

std::uint32_t ReplyParser::StorePointG(std::span<const std::uint8_t> body, ILinkDataManager& data) {
    if (!InScan('G', 0)) return 0;
    PointRecord point = PairOnLatest(data, body.first<4>());
    point.flags = body[4];
    point.Set(PointRecord::kAnalogSample, false);
    data.AddRawPoint(point);
    return 6;
}

void ReplyParser::AddPair(std::span<const std::uint8_t> pair, ILinkDataManager& data) {
    data.AddRawPoint(PairOnLatest(data, pair.first<4>()));
}

void ReplyParser::Acknowledge(std::uint8_t lead, Form form) {
    if (lead == 'a') {
        state_.acknowledged = true;
        state_.accepted = true;
        return;
    }
    if (lead == 'q') {
        std::array<std::uint8_t, 9> answer{};
        if (!ReadBody(answer)) return;
        std::copy(answer.begin(), answer.end(), state_.queryBuffer.begin());
        // The answer's first byte is its status; the other eight are the result.
        state_.lastStatus = answer[0];
        state_.acknowledged = true;
        state_.accepted = true;
        return;
    }
    std::uint8_t status = 0;
    if (!ReadBody({&status, 1})) return;
    if (lead == 'c' && form == Form::Acknowledgement) {
        // A command acknowledgement belongs to the command wait, never to this one.
        host_.LinkMessage("c");
        return;
    }
    state_.lastStatus = status;
    state_.acknowledged = true;
    // A status other than 0 is the instrument refusing what it acknowledges.
    state_.accepted = status == 0;
    if ((lead == 'f' || lead == 'u') && status != 0)
        host_.LinkMessage("uploading error " + std::to_string(status));
}

std::uint32_t ReplyParser::ParseD(Form form, ILinkDataManager& data) {
    std::uint8_t code = 0;
    if (!ReadBody({&code, 1})) return 0;
    if (code == kRecord7) {
        ParseRecord7(form, data);
        return 0;
    }
    if (code == kCycleRecord) {
        ParseCycle(form, data);
        return 0;
    }
    const SubCode* sub = FindSubCode(code);
    if (sub == nullptr) return 0;  // unknown length: only the sub-code is consumed
    if (form == Form::Poll && scanOpen_ && sub->heldPoint) {
        // Read straight into the hold: every point of a scan passes there.
        held_.resize(2u + sub->bodyBytes);
        held_[0] = 'D';
        held_[1] = code;
        if (!ReadBody(std::span(held_).subspan(2))) held_.clear();
        return 0;
    }
    // Left unset: only the sub-code's bytes are read into it and used, and clearing the
    // longest body for every record cost as much as the rest of the record's reading.
    std::array<std::uint8_t, kLongestBody> body;
    const std::span<std::uint8_t> bytes(body.data(), sub->bodyBytes);
    if (!ReadBody(bytes)) return 0;
    return HandleD(code, bytes, form, data);
}

std::uint32_t ReplyParser::HandleD(std::uint8_t code, std::span<const std::uint8_t> body, Form form,
                                   ILinkDataManager& data) {
    const SubCode* sub = FindSubCode(code);
    const bool poll = form == Form::Poll;
    if (!poll && !sub->inAcknowledgement) return 0;
    // The idle readings come while no scan runs.
    if (code != kIdleReadingSubCode && !InScan('D', code)) return 0;

    const bool live = !poll;  // the acknowledgement form refreshes its points at once
    switch (code) {
        case 0:
            zSeen_ = false;
            if (OnScanEnd) OnScanEnd();
            zSeen_ = false;
            break;
        case 1: {
            PointRecord point = PairOnLatest(data, body.first<4>());
            if (poll) point.Set(PointRecord::kAnalogSample, false);
            data.AddRawPoint(point);
            break;
        }
        case 9:
            data.OcpRecord(DecodeOpenCircuitRecord(body.first<16>()));
            break;
        case kShortPoint:
            AddShortPoint(body, poll, live && NothingWaiting(), data);
            break;
        case 11:
            data.BoosterTypeRecord(OnLatest(data, body.first(10)));
            break;
        case 16:
        case 17:
        case 201: {
            PointRecord point = DecodePointRecord(body.first<16>());
            if (code != 17) point.Set(PointRecord::kAnalogSample, true);
            if (code != 16) point.Set(PointRecord::kFixedPoint, true);
            data.AddRecordPoint(point, live && NothingWaiting());
            break;
        }
        case 18: {
            // An open-circuit reading that stands for a point: its kind byte becomes the
            // flags of the latest record.
            PointRecord point = data.LatestRecord();
            point.flags = body[15];
            point.Set(PointRecord::kAnalogSample, true);
            data.AddRecordPoint(point, false);
            break;
        }
        case 21:
            data.ProgressRecord(body[0]);
            break;
        case 22:
            data.PotentialRecord(platform::ReadU16Le(&body[0]));
            break;
        case 91:
            for (std::size_t i = 0; i < 10; ++i) AddPair(body.subspan(4 * i, 4), data);
            break;
        case 128:
        case 129:
        case 130:
        case 131: {
            PointRecord point = DecodePointRecord(body.first<16>());
            const std::size_t acBytes = sub->bodyBytes - 16u;
            std::copy_n(body.begin() + 16, acBytes, data.AcBlock().begin());
            point.Set(PointRecord::kAnalogSample, true);
            data.AddAcRecord(point, code == 129 ? 1 : 0, NothingWaiting());
            break;
        }
        case 254:
            data.WaveformEndRecord();
            break;
        default:
            break;
    }
    return sub->counted;
}

void ReplyParser::ParseRecord7(Form form, ILinkDataManager& data) {
    (void)form;
    std::array<std::uint8_t, 14 + 16> head{};
    if (!ReadBody(head)) return;
    const std::uint16_t announced = platform::ReadU16Le(&head[0]);
    const std::uint16_t word2 = platform::ReadU16Le(&head[2]);
    const long double t1 = platform::ReadU16Le(&head[4]);
    const long double t2 = platform::ReadU16Le(&head[6]);
    const long double t3 = platform::ReadU16Le(&head[8]);
    // Words 6 and 7 are not used.
    std::vector<std::uint8_t> pairs(static_cast<std::size_t>(announced) * 8);
    if (!ReadBody(pairs) || !InScan('D', 7)) return;

    PointRecord point = DecodePointRecord(std::span(head).subspan<14, PointRecord::kBytes>());
    point.currentGain = std::min(point.currentGain, kMaxRangeIndex);
    point.secondGain = std::min(point.secondGain, kMaxRangeIndex);
    Record7Area& area = data.Record7();
    // The area holds 32 pairs; the instrument never announces more, and any excess was read
    // above and is dropped here.
    const std::uint16_t kept = std::min<std::uint16_t>(announced, Record7Area::kMaxPairs);
    area.pairCount = kept;
    area.word2 = word2;
    area.periodS = t1 * kTimerTickS * t3 / (2.0L * t2 + 1.0L);
    for (std::size_t i = 0; i < kept; ++i) {
        area.pairs[i][0] = static_cast<std::int32_t>(platform::ReadU32Le(&pairs[8 * i]));
        area.pairs[i][1] = static_cast<std::int32_t>(platform::ReadU32Le(&pairs[8 * i + 4]));
    }
    const long double cycleS = kept * area.periodS;
    if (data.HarmonicsOn() && cycleS > 0.0L && 1.0L / cycleS < kHarmonicLimitHz) {
        for (std::uint8_t factor : kHarmonicFactors) {
            data.SetHarmonicFactor(factor);
            data.AddImpedancePoint(point);
        }
    } else {
        data.SetHarmonicFactor(1.0L);
        data.AddImpedancePoint(point);
    }
    if (data.RecordingKind() == kLiveRecordKind) {
        point = data.LatestRecord();
        point.Set(PointRecord::kAnalogSample, false);
        data.AddRecordPoint(point, NothingWaiting());
    }
}

void ReplyParser::ParseCycle(Form form, ILinkDataManager& data) {
    std::array<std::uint8_t, 4> head{};
    if (!ReadBody(head)) return;
    const std::uint16_t pairCount = platform::ReadU16Le(&head[0]);
    std::vector<std::uint8_t> pairs(static_cast<std::size_t>(pairCount) * 4);
    if (!ReadBody(pairs) || form != Form::Poll || !InScan('D', 31)) return;
    data.NewCycle(platform::ReadU16Le(&head[2]));
    for (std::size_t i = 0; i < pairCount; ++i) AddPair(std::span(pairs).subspan(4 * i, 4), data);
}

void ReplyParser::ParseChecksummed(std::uint8_t lead, Form form, ILinkDataManager& data) {
    std::array<std::uint8_t, 1 + kChecksummedBytes> body{};
    if (!ReadBody(body)) return;
    if (form != Form::Poll) {
        host_.LinkMessage(std::string(1, static_cast<char>(lead)));
        return;
    }
    if (!InScan(lead, 0)) return;
    const std::span<const std::uint8_t> bytes(body.data() + 1, kChecksummedBytes);
    const bool correct = body[0] == ChecksumOf(bytes);
    if (lead == 'y') {
        yVerified_ = correct;
        if (correct) std::copy(bytes.begin(), bytes.end(), yBody_.begin());
        return;
    }
    // The second record of a pair completes a verified first one with its first four bytes.
    PointRecord point = data.LatestRecord();
    if (yVerified_) ReadPointBytes(yBody_, point);
    ReadPointBytes(bytes.first(yVerified_ ? 4 : kChecksummedBytes), point);
    point.Set(PointRecord::kAnalogSample, false);
    yVerified_ = false;
    if (correct) {
        data.AddRecordPoint(point, false);
        zSeen_ = true;
    } else {
        point.firstWord = kBadPointWord;
        point.currentRange = kBadPointRange;
        ++badChecksums_;
        data.DropBadPoint(point);
    }
}
