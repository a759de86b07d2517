#include "platform/d2xx_libftdi.h"

#include <dlfcn.h>
#include <gmock/gmock.h>

#include <array>
#include <cstdint>
#include <cstdlib>

namespace {

int ftdiContextsMade = 0;

}  // namespace

// The library contexts the layer makes are counted on their way to libftdi: the context a
// listing makes leaves no other trace, and making one reads the whole bus.
struct ftdi_context;
extern "C" ftdi_context* ftdi_new() {
    using Make = ftdi_context* (*)();
    static const auto real = reinterpret_cast<Make>(dlsym(RTLD_NEXT, "ftdi_new"));
    ++ftdiContextsMade;
    return real();
}

namespace platform {
namespace {

// Runs against the machine's real bus; the checks that need an empty bus skip where a bridge
// is attached.
TEST(LibFtdiD2xx, WithoutBridgesReportsNoDeviceCleanly) {
    LibFtdiD2xx d2xx;
    std::uint32_t count = 99;
    ASSERT_EQ(d2xx.FT_ListDevices(&count, nullptr, kFtListNumberOnly), FtStatus::Ok);
    if (count > 0) GTEST_SKIP() << "a USB-serial bridge is attached";
    EXPECT_EQ(count, 0u);
    std::array<char, 50> buffer{};
    EXPECT_EQ(d2xx.FT_ListDevices(0, buffer, kFtListByIndex | kFtOpenBySerialNumber),
              FtStatus::DeviceNotFound);
    FtHandle handle = kFtNoHandle;
    EXPECT_EQ(d2xx.FT_Open(0, &handle), FtStatus::DeviceNotFound);
    EXPECT_EQ(d2xx.FT_OpenEx("KXA04001", kFtOpenBySerialNumber, &handle), FtStatus::DeviceNotFound);
    EXPECT_EQ(handle, kFtNoHandle);
    EXPECT_FALSE(d2xx.LastErrorText().empty());
}

// The device check lists every second: a count and a text for each bridge listed.
TEST(LibFtdiD2xx, ListingsShareOneLibraryContext) {
    LibFtdiD2xx d2xx;
    const int before = ftdiContextsMade;
    for (int check = 0; check < 3; ++check) {
        std::uint32_t count = 0;
        ASSERT_EQ(d2xx.FT_ListDevices(&count, nullptr, kFtListNumberOnly), FtStatus::Ok);
        std::array<char, 64> buffer{};
        for (std::uint32_t index = 0; index <= count; ++index)
            (void)d2xx.FT_ListDevices(index, buffer, kFtListByIndex | kFtOpenBySerialNumber);
    }
    EXPECT_EQ(ftdiContextsMade - before, 1);
}

TEST(LibFtdiD2xx, CallsOnAHandleNeverOpenedAnswerInvalidHandle) {
    LibFtdiD2xx d2xx;
    std::uint32_t value = 0;
    std::array<std::uint8_t, 4> buffer{};
    EXPECT_EQ(d2xx.FT_Close(1), FtStatus::InvalidHandle);
    EXPECT_EQ(d2xx.FT_Read(1, buffer, 4, &value), FtStatus::InvalidHandle);
    EXPECT_EQ(d2xx.FT_Write(1, buffer, 4, &value), FtStatus::InvalidHandle);
    EXPECT_EQ(d2xx.FT_GetModemStatus(1, &value), FtStatus::InvalidHandle);
    EXPECT_EQ(d2xx.FT_SetDtr(1), FtStatus::InvalidHandle);
    EXPECT_EQ(d2xx.FT_SetBreakOn(1), FtStatus::InvalidHandle);
    EXPECT_EQ(d2xx.FT_EE_UASize(1, &value), FtStatus::InvalidHandle);
}

// Opt-in, never in CI: KELVO_HARDWARE_TESTS=1 with a free FTDI bridge at listing index 0.
TEST(LibFtdiD2xx, HardwareBridgeTakesTheLinkSettings) {
    if (std::getenv("KELVO_HARDWARE_TESTS") == nullptr)
        GTEST_SKIP() << "set KELVO_HARDWARE_TESTS=1 with a USB-serial bridge attached";
    LibFtdiD2xx d2xx;
    FtHandle handle = kFtNoHandle;
    ASSERT_EQ(d2xx.FT_Open(0, &handle), FtStatus::Ok) << d2xx.LastErrorText();
    EXPECT_EQ(d2xx.FT_ResetDevice(handle), FtStatus::Ok);
    EXPECT_EQ(d2xx.FT_SetTimeouts(handle, 20, 20), FtStatus::Ok);
    EXPECT_EQ(d2xx.FT_SetBaudRate(handle, 115200), FtStatus::Ok);
    EXPECT_EQ(d2xx.FT_SetDataCharacteristics(handle, kFtBits8, kFtStopBits2, kFtParityNone),
              FtStatus::Ok);
    EXPECT_EQ(d2xx.FT_SetRts(handle), FtStatus::Ok);
    EXPECT_EQ(d2xx.FT_SetFlowControl(handle, kFtFlowRtsCts, 0x11, 0x13), FtStatus::Ok);
    EXPECT_EQ(d2xx.FT_SetLatencyTimer(handle, 4), FtStatus::Ok);
    std::uint32_t value = 0;
    EXPECT_EQ(d2xx.FT_GetModemStatus(handle, &value), FtStatus::Ok);
    std::uint32_t type = 0;
    std::uint32_t id = 0;
    std::array<char, kFtSerialFieldBytes> serial{};
    std::array<char, kFtDescriptionFieldBytes> description{};
    EXPECT_EQ(d2xx.FT_GetDeviceInfo(handle, &type, &id, serial, description), FtStatus::Ok);
    EXPECT_EQ(id >> 16, 0x0403u);
    EXPECT_EQ(d2xx.FT_SetDtr(handle), FtStatus::Ok);
    EXPECT_EQ(d2xx.FT_Purge(handle, kFtPurgeTx), FtStatus::Ok);
    EXPECT_EQ(d2xx.FT_Purge(handle, kFtPurgeRx), FtStatus::Ok);
    EXPECT_EQ(d2xx.FT_GetQueueStatus(handle, &value), FtStatus::Ok);
    EXPECT_EQ(d2xx.FT_Close(handle), FtStatus::Ok);
}

}  // namespace
}  // namespace platform
