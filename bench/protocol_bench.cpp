/*
 * Measures how fast a stream of point records is decoded, by the reply parser and by a bare loop.
 * Both benchmarks read the same prebuilt bytes and hand their points to the same counting data
 * manager, so the difference between them is the cost of parsing. Both also report kRecords items
 * per iteration, which makes their rates directly comparable.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <span>
#include <vector>

#include "bench/run_size.h"
#include "instrument/link_data_manager.h"
#include "instrument/link_host.h"
#include "instrument/memory_replies.h"
#include "instrument/reply_parser.h"

namespace {

const std::int64_t kRecords = bench_support::RunSize<std::int64_t>(10'000'000, 100'000);

// The instrument's stream during a fast scan: 'D' 1 point records, six bytes each.
const std::vector<std::uint8_t>& PointStream() {
    // Built on the first call and then shared, outside the timed loops; 10,000,000 records take 60
    // MB.
    static const std::vector<std::uint8_t> stream = [] {
        std::vector<std::uint8_t> bytes;
        bytes.reserve(static_cast<std::size_t>(kRecords) * 6);
        for (std::int64_t i = 0; i < kRecords; ++i) {
            // Both words wrap at 65,536 and go out low byte first: i = 258 gives the bytes 2, 1
            // and, for 1,806, 14, 7.
            const auto a = static_cast<std::uint16_t>(i);
            const auto b = static_cast<std::uint16_t>(i * 7);
            const std::uint8_t record[] = {'D',
                                           1,
                                           static_cast<std::uint8_t>(a),
                                           static_cast<std::uint8_t>(a >> 8),
                                           static_cast<std::uint8_t>(b),
                                           static_cast<std::uint8_t>(b >> 8)};
            bytes.insert(bytes.end(), std::begin(record), std::end(record));
        }
        return bytes;
    }();
    return stream;
}

class CountingDataManager : public NullLinkDataManager {
public:
    void AddRawPoint(const PointRecord& record) override {
        NullLinkDataManager::AddRawPoint(record);
        ++points;
        // Mixing both words into the sum makes the result depend on every decoded value, so the
        // compiler cannot drop the decoding.
        sum += record.firstWord ^ record.secondWord;
    }
    std::int64_t points = 0;
    std::uint64_t sum = 0;
};

void BM_ParsePointRecords(benchmark::State& state) {
    const std::vector<std::uint8_t>& stream = PointStream();
    NullLinkHost host;
    for (auto _ : state) {
        // Source, state and parser are new in each iteration, so parsing starts again at the first
        // byte.
        MemoryReplies source(stream);
        ReplyState replies;
        ReplyParser parser(source, host, replies);
        // Points count only inside a scan; the last one is held until the scan closes.
        parser.SetScanOpen(true);
        CountingDataManager data;
        while (parser.ParseRecord(ReplyParser::Form::Poll, data)) {
        }
        // Must come before the count check, which would otherwise miss the held point.
        parser.ReleaseHeld(data);
        if (data.points != kRecords) state.SkipWithError("records lost");
        benchmark::DoNotOptimize(data.sum);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ParsePointRecords)->Unit(benchmark::kMillisecond);

// The same records decoded by a bare loop that knows their shape in advance: the floor for any
// parser of this stream.
void BM_ParsePointRecordsReference(benchmark::State& state) {
    const std::vector<std::uint8_t>& stream = PointStream();
    for (auto _ : state) {
        CountingDataManager data;
        // The bound keeps an incomplete record at the end from being read.
        for (std::size_t at = 0; at + 6 <= stream.size(); at += 6) {
            if (stream[at] != 'D' || stream[at + 1] != 1) continue;
            PointRecord point = data.LatestRecord();
            point.firstWord = static_cast<std::uint16_t>(stream[at + 2] | (stream[at + 3] << 8));
            point.secondWord = static_cast<std::uint16_t>(stream[at + 4] | (stream[at + 5] << 8));
            data.AddRawPoint(point);
        }
        benchmark::DoNotOptimize(data.sum);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ParsePointRecordsReference)->Unit(benchmark::kMillisecond);

}  // namespace
