#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hidlib/hid_backend_simulated.h"
#include "hidlib/kx_library.h"
#include "hidlib/kxhid.h"
#include "hidlib/usb_to_serial.h"
#include "tests/support/temp_dir.h"

// The library on simulated devices, virtual time and a claim table of the test's own; back to
// the built-in set-up afterwards, which also closes what a test left open.
class KxhidTest : public ::testing::Test {
protected:
    KxhidTest() { Configure(std::nullopt); }
    ~KxhidTest() override { kxhid::ResetLibrary(); }

    void Configure(std::optional<std::filesystem::path> traceFolder) {
        kxhid::ConfigureLibrary(
            kxhid::LibrarySetup{&backend, &clock, tableFolder.Path(), std::move(traceFolder)});
    }

    kxhid::SimulatedHidDevice& AddInstrument(const std::string& serial = "KXH04001") {
        const std::string path = "/dev/hidraw" + std::to_string(nextNode++);
        return backend.AddInstrument(path, serial);
    }

    // Opens free instrument index and waits until its worker has started.
    KX_HANDLE Open(int index = 0) {
        KX_HANDLE handle = nullptr;
        EXPECT_EQ(KX_Open(index, &handle), KX_OK);
        Settle();
        return handle;
    }

    void Settle() { EXPECT_TRUE(backend.WaitIdle()); }

    std::uint32_t FreeCount() {
        KX_DWORD count = 99;
        EXPECT_EQ(KX_ListDevices(&count, nullptr, KX_LIST_NUMBER_ONLY), KX_OK);
        return count;
    }

    static kxhid::USBToSerial& Worker(KX_HANDLE handle) {
        return *kxhid::Library::Instance().Find(handle);
    }

    static std::vector<std::uint8_t> Feature(std::vector<std::uint8_t> bytes) {
        bytes.resize(6, 0);
        return bytes;
    }

    // The feature reports a device was sent, in order.
    static std::vector<std::vector<std::uint8_t>> Features(const kxhid::SimulatedHidDevice& d) {
        std::vector<std::vector<std::uint8_t>> features;
        for (const kxhid::SimulatedReport& report : d.Traffic())
            if (report.kind == kxhid::SimulatedReport::Kind::Feature)
                features.push_back(report.bytes);
        return features;
    }

    TempDir tableFolder;
    kxhid::SimulatedHidBackend backend;
    kxhid::SimulatedHidClock clock{backend};
    int nextNode = 0;
};
