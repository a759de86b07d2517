#include "platform/d2xx_libftdi.h"

#include <gmock/gmock.h>

#include <array>
#include <cstdint>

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

}  // namespace
}  // namespace platform
