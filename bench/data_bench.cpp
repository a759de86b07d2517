#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/kxresultfiles_datarecord.h"
#include "data/kxresultfiles_result.h"
#include "graph/z_data.h"
#include "parameters/g_database.h"
#include "parameters/g_parametersets.h"
#include "platform/descriptor.h"
#include "platform/text_encoding.h"

// Every allocation of this program is counted, so that a benchmark can report the most heap a
// call takes on top of what was held before it.
namespace {
std::atomic<std::size_t> liveHeap{0};
std::atomic<std::size_t> peakHeap{0};

void* CountedAllocation(std::size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    const std::size_t live = liveHeap += malloc_usable_size(p);
    std::size_t peak = peakHeap.load(std::memory_order_relaxed);
    while (live > peak && !peakHeap.compare_exchange_weak(peak, live)) {
    }
    return p;
}

void CountedRelease(void* p) noexcept {
    if (p == nullptr) return;
    liveHeap -= malloc_usable_size(p);
    std::free(p);
}
}  // namespace

void* operator new(std::size_t size) { return CountedAllocation(size); }
void* operator new[](std::size_t size) { return CountedAllocation(size); }
void operator delete(void* p) noexcept { CountedRelease(p); }
void operator delete[](void* p) noexcept { CountedRelease(p); }
void operator delete(void* p, std::size_t) noexcept { CountedRelease(p); }
void operator delete[](void* p, std::size_t) noexcept { CountedRelease(p); }

namespace {

namespace fs = std::filesystem;

// The most heap that call() takes beyond what is held when it starts, in bytes.
template <class Call>
double PeakHeapAdded(Call call) {
    const std::size_t before = liveHeap.load();
    peakHeap = before;
    call();
    return static_cast<double>(peakHeap.load() - before);
}

// A scratch file in the system temporary folder, removed afterwards.
class ScratchFile {
public:
    explicit ScratchFile(const char* name)
        : path_(fs::temp_directory_path() /
                (std::string("kelvo_bench_") + std::to_string(::getpid()) + "_" + name)) {}
    ~ScratchFile() {
        std::error_code ignored;
        fs::remove(path_, ignored);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

// A sweep of `points` points with values of every magnitude a current range gives.
void FillResult(TZtLine& result, std::int32_t points) {
    for (std::int32_t i = 1; i <= points; ++i)
        result.Append(i * 1e-3L, 1e-6L * ((i % 2001) - 1000), 0.5L + i * 1e-7L);
}

void Setup() { InstallParameterSetFactories(ProgramParameterFramework()); }

// Saving a result of a million points: the data line is written as fixed-width text, 40 bytes
// a point.
void BM_SaveResult(benchmark::State& state) {
    Setup();
    TD_result result;
    FillResult(result, static_cast<std::int32_t>(state.range(0)));
    ScratchFile file("save.kdf");
    Tkdatarecord record;
    state.counters["heap_added"] = PeakHeapAdded([&] { record.SaveToFile(file.Path(), result); });
    for (auto _ : state) record.SaveToFile(file.Path(), result);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(fs::file_size(file.Path())));
}
BENCHMARK(BM_SaveResult)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Loading the same file into a new result, as opening a file does: the points go to fresh
// memory every time, which costs its first touch. The result is made and freed outside the
// timed part: its parameter sets are no part of reading points.
void BM_LoadResult(benchmark::State& state) {
    Setup();
    ScratchFile file("load.kdf");
    {
        TD_result result;
        FillResult(result, static_cast<std::int32_t>(state.range(0)));
        Tkdatarecord().SaveToFile(file.Path(), result);
    }
    Tkdatarecord record;
    for (auto _ : state) {
        state.PauseTiming();
        auto loaded = std::make_unique<TD_result>();
        state.ResumeTiming();
        record.LoadFromFile(file.Path(), *loaded);
        benchmark::DoNotOptimize(loaded->Count());
        state.PauseTiming();
        loaded.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(fs::file_size(file.Path())));
}
BENCHMARK(BM_LoadResult)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Reference in the same run: writing and reading the same number of bytes without formatting
// or parsing, the floor that the file I/O alone sets.
void BM_FileBytesReference(benchmark::State& state) {
    const std::string bytes(static_cast<std::size_t>(state.range(0)) * 40, 'x');
    ScratchFile file("reference.bin");
    for (auto _ : state) {
        platform::WriteFileAtomically(file.Path(), bytes);
        benchmark::DoNotOptimize(platform::ReadFileBytes(file.Path()).size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FileBytesReference)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// The anchors of BM_SaveResult and BM_LoadResult in the same run: the data line of the same
// points written and read back the plain way, std::to_chars and std::from_chars on doubles
// through one buffer. The fields are those of the data file: the column and point counts as
// integer fields padded to 10, then each value in exponent form with six digits padded to 12,
// a blank between values and CR LF after each row. The writer flushes the file to disk, as a
// save does before its rename. The texts differ from the data file's only in the last digit of
// values that are a tie at the sixth digit as typed (one row in twenty here): the data file
// rounds those as typed, the double's text by its binary value.
constexpr std::size_t kIntegerWidth = 10;
constexpr std::size_t kValueWidth = 12;
constexpr std::size_t kRowBytes = 3 * (kValueWidth + 1) + 1;
constexpr std::size_t kAnchorBufferBytes = 256 * 1024;

std::vector<long double> AnchorValues(std::int32_t points) {
    TZtLine result;
    FillResult(result, points);
    std::vector<long double> values;
    values.reserve(3 * static_cast<std::size_t>(points));
    for (std::int32_t r = 1; r <= points; ++r)
        for (std::int32_t c = 1; c <= 3; ++c) values.push_back(result.Get(c, r));
    return values;
}

void WriteAll(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n <= 0) throw std::runtime_error("cannot write the anchor's file");
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
}

char* PutIntegerField(char* out, std::int64_t value) {
    char* const end = std::to_chars(out, out + kIntegerWidth, value).ptr;
    std::fill(end, out + kIntegerWidth, ' ');
    out[kIntegerWidth] = '\r';
    out[kIntegerWidth + 1] = '\n';
    return out + kIntegerWidth + 2;
}

void WriteAnchorFile(const fs::path& path, const std::vector<long double>& values) {
    const platform::Descriptor file(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    const int fd = file.Get();
    if (fd < 0) throw std::runtime_error("cannot create the anchor's file");
    std::vector<char> buffer(kAnchorBufferBytes + 64);
    char* out = PutIntegerField(buffer.data(), 3);
    out = PutIntegerField(out, static_cast<std::int64_t>(values.size() / 3));
    for (std::size_t i = 0; i < values.size(); ++i) {
        char* const end = std::to_chars(out, out + kValueWidth + 2, static_cast<double>(values[i]),
                                        std::chars_format::scientific, 5)
                              .ptr;
        *std::find(out, end, 'e') = 'E';
        std::fill(end, out + kValueWidth, ' ');
        out += kValueWidth;
        if (i % 3 == 2) {
            *out++ = '\r';
            *out++ = '\n';
            if (out - buffer.data() >= static_cast<std::ptrdiff_t>(kAnchorBufferBytes)) {
                WriteAll(fd, buffer.data(), static_cast<std::size_t>(out - buffer.data()));
                out = buffer.data();
            }
        } else {
            *out++ = ' ';
        }
    }
    WriteAll(fd, buffer.data(), static_cast<std::size_t>(out - buffer.data()));
    ::fsync(fd);
}

// The values of the anchor's file, in fresh memory; throws when a field does not read.
std::vector<long double> ReadAnchorFile(const fs::path& path) {
    const platform::Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    const int fd = file.Get();
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0) throw std::runtime_error("cannot open the anchor");
    const auto size = static_cast<std::size_t>(status.st_size);
    std::unique_ptr<char[]> bytes(new char[size]);
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::read(fd, bytes.get() + done, size - done);
        if (n <= 0) throw std::runtime_error("cannot read the anchor's file");
        done += static_cast<std::size_t>(n);
    }
    const char* in = bytes.get();
    const char* const end = in + size;
    const auto integerField = [&] {
        std::int64_t value = 0;
        if (std::from_chars(in, in + kIntegerWidth, value).ec != std::errc())
            throw std::runtime_error("bad integer field");
        in += kIntegerWidth + 2;
        return value;
    };
    const std::int64_t columns = integerField();
    const std::int64_t rows = integerField();
    if (columns != 3 || rows * static_cast<std::int64_t>(kRowBytes) != end - in)
        throw std::runtime_error("bad anchor size");
    std::vector<long double> values(static_cast<std::size_t>(3 * rows));
    for (long double& value : values) {
        double read = 0;
        if (std::from_chars(in, in + kValueWidth, read).ec != std::errc())
            throw std::runtime_error("bad number field");
        value = read;
        in += in[kValueWidth] == ' ' ? kValueWidth + 1 : kValueWidth + 2;
    }
    return values;
}

void BM_SaveResultReference(benchmark::State& state) {
    const std::vector<long double> values = AnchorValues(static_cast<std::int32_t>(state.range(0)));
    ScratchFile file("save_reference.txt");
    for (auto _ : state) WriteAnchorFile(file.Path(), values);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(fs::file_size(file.Path())));
}
BENCHMARK(BM_SaveResultReference)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_LoadResultReference(benchmark::State& state) {
    const std::vector<long double> values = AnchorValues(static_cast<std::int32_t>(state.range(0)));
    ScratchFile file("load_reference.txt");
    WriteAnchorFile(file.Path(), values);
    for (auto _ : state) {
        std::vector<long double> read = ReadAnchorFile(file.Path());
        benchmark::DoNotOptimize(read.data());
        state.PauseTiming();
        read = {};  // freed outside the timed part, as BM_LoadResult frees its result
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(fs::file_size(file.Path())));
}
BENCHMARK(BM_LoadResultReference)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
