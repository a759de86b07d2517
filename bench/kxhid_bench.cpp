#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "hidlib/device_table.h"
#include "hidlib/hid_backend_simulated.h"
#include "hidlib/hid_clock.h"
#include "hidlib/kx_library.h"
#include "hidlib/kxhid.h"

namespace {

// Moves bytes through the whole library (send ring, worker, output reports, a looped-back
// simulated device, input reports, receive ring) as a caller would: 4 kB writes, reads of what
// is waiting, at most 8 kB in flight. Bytes per second compare with a full-speed HID link,
// which carries one 64-byte report per 1 ms frame: 64 kB/s, 61 kB/s of it payload.
void BM_KxhidLoopback(benchmark::State& state) {
    const auto total = static_cast<std::size_t>(state.range(0));
    const std::vector<std::uint8_t> sent(total, 0x5A);
    std::vector<std::uint8_t> received(total);
    const std::filesystem::path tableFolder =
        std::filesystem::temp_directory_path() / ("kxhid-bench-" + std::to_string(::getpid()));
    kxhid::DeviceTable::PrepareFolder(tableFolder);
    kxhid::SimulatedHidBackend backend;
    kxhid::SteadyHidClock clock;
    kxhid::ConfigureLibrary(kxhid::LibrarySetup{&backend, &clock, tableFolder, {}});
    backend.AddInstrument("/dev/hidraw0", "KXH00001").SetLoopback(true);
    KX_HANDLE handle = nullptr;
    if (KX_Open(0, &handle) != KX_OK) {
        state.SkipWithError("cannot open the simulated instrument");
        kxhid::ResetLibrary();
        std::filesystem::remove_all(tableFolder);
        return;
    }
    for (auto _ : state) {
        std::size_t written = 0;
        std::size_t read = 0;
        while (read < total) {
            if (written < total && written - read < 8192) {
                KX_DWORD accepted = 0;
                const auto ask =
                    static_cast<KX_DWORD>(std::min<std::size_t>(4096, total - written));
                (void)KX_Write(handle, sent.data() + written, ask, &accepted);
                written += accepted;
            }
            KX_DWORD waiting = 0;
            (void)KX_GetQueueStatus(handle, &waiting);
            if (waiting == 0) {
                std::this_thread::yield();
                continue;
            }
            KX_DWORD got = 0;
            (void)KX_Read(handle, received.data() + read, waiting, &got);
            read += got;
        }
        benchmark::DoNotOptimize(received.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total));
    kxhid::ResetLibrary();
    std::filesystem::remove_all(tableFolder);
}
BENCHMARK(BM_KxhidLoopback)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
