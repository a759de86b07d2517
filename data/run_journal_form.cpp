#include "data/run_journal_form.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/kxresultfiles_datarecord.h"
#include "data/run_journal_words.h"
#include "platform/byte_order.h"
#include "platform/errors.h"
#include "platform/extended.h"
#include "platform/number_text.h"
#include "platform/text_encoding.h"

namespace fs = std::filesystem;
using namespace journal_form;

namespace {

// The first lines of the journals of older builds: binary ones without sweeps, without words
// of one range, without result images, without words, without polls, with whole images, and
// text.
constexpr std::string_view kRangeWordsFirstLine = "KelvoSoft run journal binary 6\r\n";
constexpr std::string_view kImagesFirstLine = "KelvoSoft run journal binary 5\r\n";
constexpr std::string_view kWordsFirstLine = "KelvoSoft run journal binary 4\r\n";
constexpr std::string_view kInPollsFirstLine = "KelvoSoft run journal binary 3\r\n";
constexpr std::string_view kPackedFirstLine = "KelvoSoft run journal binary 2\r\n";
constexpr std::string_view kWholeImagesFirstLine = "KelvoSoft run journal binary 1\r\n";
constexpr std::uint8_t kWholeImagesPointTag = 'P';
constexpr std::size_t kWholeImagesPointBytes = 1 + 3 * platform::kExtendedBytes;
constexpr std::string_view kTextFirstLine = "KelvoSoft run journal 1\r\n";
constexpr std::string_view kScanLine = "scan";
constexpr std::string_view kStoppedWord = "stopped: ";

// Why the writer gave a journal up, of a mark the program's end cut inside its one small
// write: the mark is still what it was written as, so the points after it stay missing; only
// its reason is not whole. partial is what reached the file after the mark's tag or word.
std::string TornReason(std::string_view partial) {
    partial = partial.substr(0, partial.find('\0'));
    if (partial.ends_with('\r')) partial.remove_suffix(1);
    if (partial.empty()) return "its reason was not written";
    return "its reason was cut off after '" + std::string(partial) + "'";
}

[[noreturn]] void Broken(const fs::path& path, const std::string& what) {
    throw DataFileError(platform::FileErrorText("read", path, what));
}

// The next line of text from position on, without its line end; false at the end. A last
// line without its line end sets cut.
bool NextLine(std::string_view text, std::size_t& position, std::string_view& line, bool& cut) {
    if (position >= text.size()) return false;
    const std::size_t end = text.find(kLineEnd, position);
    if (end == std::string_view::npos) {
        line = text.substr(position);
        position = text.size();
        cut = true;
        return true;
    }
    line = text.substr(position, end - position);
    position = end + kLineEnd.size();
    return true;
}

bool ParsePoint(std::string_view line, JournalPoint& point) {
    for (std::size_t i = 0; i < point.size(); ++i) {
        const std::size_t comma = line.find(',');
        const bool last = i + 1 == point.size();
        if (last != (comma == std::string_view::npos)) return false;
        if (!platform::TryStrToFloat(line.substr(0, comma), point[i])) return false;
        if (!last) line.remove_prefix(comma + 1);
    }
    return true;
}

// A "header <n>\r\n" line and the n bytes of an image after it, from position on; position
// ends behind them. False when they are cut short.
bool TakeImage(std::string_view bytes, std::size_t& position, std::string& image) {
    std::string_view line;
    bool cut = false;
    std::int64_t imageBytes = 0;
    if (!NextLine(bytes, position, line, cut) || cut || !line.starts_with(kHeaderWord) ||
        !platform::TryStrToIntDecimal(line.substr(kHeaderWord.size()), imageBytes) ||
        imageBytes < 0 || static_cast<std::uint64_t>(imageBytes) > bytes.size() - position)
        return false;
    image.assign(bytes.substr(position, static_cast<std::size_t>(imageBytes)));
    position += static_cast<std::size_t>(imageBytes);
    return true;
}

// The header image after the first line; position ends behind it.
std::string ReadHeader(const fs::path& path, std::string_view bytes, std::size_t& position) {
    std::string header;
    if (!TakeImage(bytes, position, header)) Broken(path, "the header of the run is cut short");
    return header;
}

void ReadTextRecords(const fs::path& path, std::string_view text, std::size_t position,
                     RunJournalContents& contents) {
    std::string_view line;
    bool cut = false;
    std::int64_t lineNumber = 0;
    while (NextLine(text, position, line, cut)) {
        ++lineNumber;
        if (cut) {
            contents.cutOff = true;
            // "st" is no point and no "scan": only the mark starts so.
            if (line.size() >= 2 &&
                (line.starts_with(kStoppedWord) || kStoppedWord.starts_with(line)))
                contents.stoppedBecause =
                    TornReason(line.substr(std::min(line.size(), kStoppedWord.size())));
            break;
        }
        JournalPoint point{};
        if (line.starts_with(kStoppedWord)) {
            contents.stoppedBecause = line.substr(kStoppedWord.size());
            break;
        }
        if (line == kScanLine) {
            contents.scans.emplace_back();
            contents.scanHeaders.emplace_back();
        } else if (ParsePoint(line, point))
            contents.scans.back().push_back(point);
        else
            Broken(path,
                   "line " + platform::IntToStr(lineNumber) + " after the header is not a point");
    }
}

// The form of the records of a binary journal.
enum class PointForm { Words, PackedInPolls, Packed, WholeImages };
using PointResult = journal_points::PointUnpacker::Result;

// Reads the point record at position into scan and moves position behind it.
PointResult ReadPoint(PointForm form, journal_points::PointUnpacker& unpacker,
                      std::string_view bytes, std::size_t& position,
                      std::vector<JournalPoint>& scan) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data()) + position;
    const std::size_t available = bytes.size() - position;
    if (form == PointForm::WholeImages) {
        if (available < kWholeImagesPointBytes) return PointResult::CutOff;
        scan.push_back({platform::ReadExtended(data + 1),
                        platform::ReadExtended(data + 1 + platform::kExtendedBytes),
                        platform::ReadExtended(data + 1 + 2 * platform::kExtendedBytes)});
        position += kWholeImagesPointBytes;
        return PointResult::Point;
    }
    JournalPoint point{};
    std::size_t length = 0;
    const PointResult result = unpacker.Take(data, available, point, length);
    if (result == PointResult::Point) {
        scan.push_back(point);
        position += length;
    }
    return result;
}

// Reads the word record ('W' or 'V') at position into scan and moves position behind it;
// unpacker then predicts from its last point.
PointResult ReadWords(const journal_words::Scale& scale, journal_points::PointUnpacker& unpacker,
                      std::string_view bytes, std::size_t& position,
                      std::vector<JournalPoint>& scan) {
    using namespace journal_words;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data()) + position;
    const bool oneRange = data[0] == kRangeWordsTag;
    const std::size_t headBytes = oneRange ? kRangeWordsHeadBytes : kWordsHeadBytes;
    const std::size_t wordBytes = oneRange ? kRangeWordBytes : kWordBytes;
    const std::size_t available = bytes.size() - position;
    if (available < headBytes) return PointResult::CutOff;
    const std::size_t count = data[1];
    const std::int32_t first = platform::ReadI32Le(data + 2);
    if (first > std::numeric_limits<std::int32_t>::max() - static_cast<std::int32_t>(count))
        return PointResult::Broken;
    const std::size_t length = headBytes + count * wordBytes;
    if (available < length) return PointResult::CutOff;
    const std::uint8_t* word = data + headBytes;
    for (std::size_t i = 0; i < count; ++i, word += wordBytes)
        scan.push_back(PointOf(scale, first + static_cast<std::int32_t>(i),
                               {platform::ReadU16Le(word), oneRange ? data[6] : word[2]}));
    unpacker.Restart(scan.back());
    position += length;
    return PointResult::Point;
}

// Reads the sweep record at position into sweeps, for the last scan, and moves position behind
// it.
PointResult ReadSweep(std::string_view bytes, std::size_t& position, RunJournalContents& contents) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data()) + position;
    const std::size_t available = bytes.size() - position;
    if (available < kSweepHeadBytes) return PointResult::CutOff;
    const std::uint32_t count = platform::ReadU32Le(data + 1);
    if (count > (available - kSweepHeadBytes) / kSweepPointBytes) return PointResult::CutOff;
    JournalSweep& sweep = contents.sweeps.emplace_back();
    sweep.scan = contents.scans.size() - 1;
    sweep.points.reserve(count);
    for (const std::uint8_t* at = data + kSweepHeadBytes; sweep.points.size() < count;
         at += kSweepPointBytes)
        sweep.points.push_back({platform::ReadExtended(at),
                                platform::ReadExtended(at + platform::kExtendedBytes),
                                platform::ReadExtended(at + 2 * platform::kExtendedBytes)});
    position += kSweepHeadBytes + count * kSweepPointBytes;
    return PointResult::Point;
}

[[noreturn]] void NotAPoint(const fs::path& path, std::int64_t recordNumber) {
    Broken(path, "record " + platform::IntToStr(recordNumber) + " after the header is not a point");
}

// Where the last whole poll ended: the scans, the points of the last one and the sweeps then.
struct PollEnd {
    std::size_t scans;
    std::size_t points;
    std::size_t sweeps;
};

// Leaves out what was read after end, a poll that a write cut short may have ended in the
// zeros laid ahead, its last record ending in them; cutOff when it was anything.
void LeaveOutUnendedPoll(const PollEnd& end, RunJournalContents& contents) {
    if (contents.scans.size() == end.scans && contents.scans.back().size() == end.points &&
        contents.sweeps.size() == end.sweeps)
        return;
    contents.scans.resize(end.scans);
    contents.scanHeaders.resize(end.scans);
    contents.scans.back().resize(end.points);
    contents.sweeps.resize(end.sweeps);
    contents.cutOff = true;
}

// Where the records read so far end.
PollEnd PollEndOf(const RunJournalContents& contents) {
    return {contents.scans.size(), contents.scans.back().size(), contents.sweeps.size()};
}

void ReadBinaryRecords(const fs::path& path, PointForm form, bool withSweeps,
                       std::string_view bytes, std::size_t position, RunJournalContents& contents) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const bool inPolls = form == PointForm::Words || form == PointForm::PackedInPolls;
    journal_points::PointUnpacker unpacker;
    std::optional<journal_words::Scale> scale;
    PollEnd pollEnd = PollEndOf(contents);
    std::int64_t recordNumber = 0;
    while (position < bytes.size()) {
        ++recordNumber;
        const std::uint8_t tag = data[position];
        if (form == PointForm::WholeImages ? tag == kWholeImagesPointTag
                                           : journal_points::IsPointRecord(tag)) {
            const PointResult result =
                ReadPoint(form, unpacker, bytes, position, contents.scans.back());
            if (result == PointResult::CutOff) {
                contents.cutOff = true;
                break;
            }
            if (result == PointResult::Broken) NotAPoint(path, recordNumber);
        } else if (form == PointForm::Words && tag == journal_words::kScaleTag) {
            if (bytes.size() - position < journal_words::kScaleRecordBytes) {
                contents.cutOff = true;
                break;
            }
            scale = journal_words::TakeScale(data + position);
            position += journal_words::kScaleRecordBytes;
        } else if (scale &&
                   (tag == journal_words::kWordsTag || tag == journal_words::kRangeWordsTag)) {
            // No record of no words is written: the zeros laid ahead follow a write cut short
            // right behind the tag.
            if (bytes.size() - position >= 2 && data[position + 1] == 0) {
                LeaveOutUnendedPoll(pollEnd, contents);
                break;
            }
            const PointResult result =
                ReadWords(*scale, unpacker, bytes, position, contents.scans.back());
            if (result == PointResult::CutOff) {
                contents.cutOff = true;
                break;
            }
            if (result == PointResult::Broken) NotAPoint(path, recordNumber);
        } else if (inPolls && tag == kPollEndTag) {
            pollEnd = PollEndOf(contents);
            ++position;
        } else if (inPolls && tag == 0) {
            LeaveOutUnendedPoll(pollEnd, contents);
            break;
        } else if (withSweeps && tag == kSweepTag) {
            // No sweep of no points is written: as with the words, the zeros laid ahead follow
            // a write cut short behind the tag.
            if (bytes.size() - position >= kSweepHeadBytes &&
                platform::ReadU32Le(data + position + 1) == 0) {
                LeaveOutUnendedPoll(pollEnd, contents);
                break;
            }
            if (ReadSweep(bytes, position, contents) == PointResult::CutOff) {
                contents.cutOff = true;
                break;
            }
        } else if (tag == kScanTag) {
            contents.scans.emplace_back();
            contents.scanHeaders.emplace_back();
            ++position;
        } else if (form == PointForm::Words && tag == kResultTag) {
            std::string image;
            ++position;
            if (!TakeImage(bytes, position, image)) {
                // Always within a poll: one cut short ended in the zeros laid ahead.
                LeaveOutUnendedPoll(pollEnd, contents);
                contents.cutOff = true;
                break;
            }
            contents.scans.emplace_back();
            contents.scanHeaders.push_back(std::move(image));
        } else if (tag == kStoppedTag) {
            std::string_view line;
            bool cut = false;
            ++position;
            if (!NextLine(bytes, position, line, cut)) {
                line = {};
                cut = true;
            }
            contents.cutOff = cut;
            contents.stoppedBecause = cut ? TornReason(line) : std::string(line);
            break;
        } else {
            NotAPoint(path, recordNumber);
        }
    }
}

}  // namespace

namespace journal_form {

std::string Start(std::string_view header) {
    std::string start(kFirstLine);
    start += kHeaderWord;
    start += platform::IntToStr(static_cast<std::int64_t>(header.size()));
    start += kLineEnd;
    start += header;
    return start;
}

std::string ResultRecord(std::string_view image) {
    std::string record(1, static_cast<char>(kResultTag));
    record += kHeaderWord;
    record += platform::IntToStr(static_cast<std::int64_t>(image.size()));
    record += kLineEnd;
    record += image;
    return record;
}

std::string StoppedRecord(std::string_view reason) {
    std::string record(1, static_cast<char>(kStoppedTag));
    record += reason;
    record += kLineEnd;
    return record;
}

}  // namespace journal_form

RunJournalContents ReadRunJournal(const fs::path& path) {
    const std::string bytes = platform::ReadFileBytes(path);
    const std::string_view view = bytes;
    std::string_view firstLine;
    for (const std::string_view line :
         {kFirstLine, kRangeWordsFirstLine, kImagesFirstLine, kWordsFirstLine, kInPollsFirstLine,
          kPackedFirstLine, kWholeImagesFirstLine, kTextFirstLine})
        if (view.starts_with(line)) firstLine = line;
    if (firstLine.empty()) Broken(path, "not a run journal");
    std::size_t position = firstLine.size();
    RunJournalContents contents;
    contents.header = ReadHeader(path, view, position);
    contents.scans.emplace_back();
    contents.scanHeaders.emplace_back();
    if (firstLine == kTextFirstLine)
        ReadTextRecords(path, view, position, contents);
    else
        ReadBinaryRecords(path,
                          firstLine == kFirstLine || firstLine == kRangeWordsFirstLine ||
                                  firstLine == kImagesFirstLine || firstLine == kWordsFirstLine
                              ? PointForm::Words
                          : firstLine == kInPollsFirstLine ? PointForm::PackedInPolls
                          : firstLine == kPackedFirstLine  ? PointForm::Packed
                                                           : PointForm::WholeImages,
                          firstLine == kFirstLine, view, position, contents);
    return contents;
}
