#include <gmock/gmock.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "hidlib/hid_backend_simulated.h"
#include "hidlib/hid_clock.h"
#include "hidlib/kx_library.h"
#include "hidlib/kxhid.h"
#include "hidlib/usb_to_serial.h"
#include "tests/support/temp_dir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Bytes from a fixed linear congruential sequence: every run moves the same data.
Bytes Pattern(std::size_t count) {
    Bytes bytes(count);
    std::uint32_t state = 12345;
    for (std::uint8_t& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(state >> 16);
    }
    return bytes;
}

// The worker and the caller run at full speed on real time: every byte written comes back
// through the looped-back device in order, with nothing dropped or doubled. Writes keep at
// most 8 kB in flight, as the instrument's flow control would, so the receive ring never
// overflows.
TEST(KxhidLoopback, EveryByteComesBackInOrder) {
    TempDir tableFolder;
    kxhid::SimulatedHidBackend backend;
    kxhid::SteadyHidClock clock;
    kxhid::ConfigureLibrary(kxhid::LibrarySetup{&backend, &clock, tableFolder.Path(), {}});
    backend.AddInstrument("/dev/hidraw0", "KXH00001").SetLoopback(true);
    KX_HANDLE handle = nullptr;
    ASSERT_EQ(KX_Open(0, &handle), KX_OK);
    ASSERT_EQ(KX_SetLatencyTimer(handle, 0), KX_OK);

    const Bytes sent = Pattern(512 * 1024);
    Bytes received(sent.size());
    std::size_t written = 0;
    std::size_t read = 0;
    std::size_t chunk = 1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (read < sent.size() && std::chrono::steady_clock::now() < deadline) {
        if (written < sent.size() && written - read < 8192) {
            chunk = chunk % 997 + 1;  // sizes that cut the 61-byte reports everywhere
            const KX_DWORD ask = static_cast<KX_DWORD>(std::min(chunk, sent.size() - written));
            KX_DWORD accepted = 0;
            ASSERT_EQ(KX_Write(handle, sent.data() + written, ask, &accepted), KX_OK);
            written += accepted;
        }
        KX_DWORD waiting = 0;
        ASSERT_EQ(KX_GetQueueStatus(handle, &waiting), KX_OK);
        if (waiting == 0) {
            std::this_thread::yield();
            continue;
        }
        KX_DWORD got = 0;
        ASSERT_EQ(KX_Read(handle, received.data() + read, waiting, &got), KX_OK);
        read += got;
    }
    ASSERT_EQ(read, sent.size());
    EXPECT_TRUE(received == sent);
    EXPECT_EQ(kxhid::Library::Instance().Find(handle)->DroppedBytes(), 0u);
    kxhid::ResetLibrary();
}

}  // namespace
