/*
 * Carries the report interface over hidapi: Enumerate lists the instruments, Open turns a path
 * into a connection that owns the hidapi handle, and the connection passes reports through. hidapi
 * signals an error with a negative result, which FailureOf sorts into Gone or Failed by looking
 * for the device node. Calls on one connection take its mutex, so a waiting Read holds up writes
 * and feature reports until it returns. Closing the handle and freeing the list are left to the
 * two deleters.
 */
#include "hidlib/hid_backend_hidapi.h"

#include <hidapi/hidapi.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "hidlib/utf8_text.h"

namespace kxhid {

namespace {

// The buffer in SerialNumber is one longer than this and zero-filled, so the text ends in a null
// even when 255 characters are used.
constexpr std::size_t kSerialChars = 255;

struct HidCloser {
    void operator()(hid_device* device) const noexcept { hid_close(device); }
};
using HidHandle = std::unique_ptr<hid_device, HidCloser>;

struct EnumerationFreer {
    void operator()(hid_device_info* list) const noexcept { hid_free_enumeration(list); }
};

// A failed call on a device whose node has left /dev means the cable was pulled; hidapi's
// error texts do not tell the two apart reliably.
HidIo FailureOf(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0 ? HidIo::Failed : HidIo::Gone;
}

class HidapiConnection : public IHidConnection {
public:
    HidapiConnection(std::string path, HidHandle device)
        : path_(std::move(path)), device_(std::move(device)) {}

    HidIo Read(std::span<std::uint8_t> report, std::uint32_t timeoutMs,
               std::size_t* received) override {
        std::lock_guard lock(mutex_);
        *received = 0;
        // hidapi takes an int and waits without limit on a negative one, so timeoutMs must stay
        // below 2^31.
        const int got = hid_read_timeout(device_.get(), report.data(), report.size(),
                                         static_cast<int>(timeoutMs));
        if (got < 0) return FailureOf(path_);
        if (got == 0) return HidIo::Timeout;
        *received = static_cast<std::size_t>(got);
        return HidIo::Ok;
    }

    HidIo Write(std::span<const std::uint8_t> report) override {
        std::lock_guard lock(mutex_);
        return hid_write(device_.get(), report.data(), report.size()) < 0 ? FailureOf(path_)
                                                                          : HidIo::Ok;
    }

    HidIo SetFeature(std::span<const std::uint8_t> report) override {
        std::lock_guard lock(mutex_);
        return hid_send_feature_report(device_.get(), report.data(), report.size()) < 0
                   ? FailureOf(path_)
                   : HidIo::Ok;
    }

    HidIo GetFeature(std::span<std::uint8_t> report) override {
        std::lock_guard lock(mutex_);
        // The length hidapi returns is not passed on, so an answer shorter than the buffer is Ok
        // too.
        return hid_get_feature_report(device_.get(), report.data(), report.size()) < 0
                   ? FailureOf(path_)
                   : HidIo::Ok;
    }

    // Reads last at most 5 ms, so the worker looks at its send ring soon enough without one.
    void Wake() override {}

    std::string SerialNumber() override {
        std::lock_guard lock(mutex_);
        std::array<wchar_t, kSerialChars + 1> text{};
        if (hid_get_serial_number_string(device_.get(), text.data(), kSerialChars) < 0) return {};
        return WideToUtf8(text.data());
    }

private:
    std::string path_;
    std::mutex mutex_;  // serialises every hidapi call on device_
    HidHandle device_;
};

}  // namespace

HidapiBackend::HidapiBackend() { hid_init(); }

HidapiBackend::~HidapiBackend() { hid_exit(); }

std::vector<HidDeviceInfo> HidapiBackend::Enumerate() {
    std::vector<HidDeviceInfo> devices;
    // Freed when the function returns; by then the entries below have copied its strings.
    const std::unique_ptr<hid_device_info, EnumerationFreer> list(
        hid_enumerate(kInstrumentVendorId, kInstrumentProductId));
    for (const hid_device_info* info = list.get(); info != nullptr; info = info->next) {
        // A std::string must not be built from a null pointer.
        if (info->path == nullptr) continue;
        devices.push_back(HidDeviceInfo{info->path, info->vendor_id, info->product_id,
                                        WideToUtf8(info->serial_number)});
    }
    return devices;
}

std::unique_ptr<IHidConnection> HidapiBackend::Open(const std::string& path, std::string* error) {
    HidHandle device(hid_open_path(path.c_str()));
    if (device) return std::make_unique<HidapiConnection>(path, std::move(device));
    if (error != nullptr) {
        // errno means something only after access has failed, hence the order of the two tests. A
        // missing node gives ENOENT and takes the other branch.
        if (::access(path.c_str(), R_OK | W_OK) != 0 && errno == EACCES) {
            *error = "cannot open '" + path +
                     "': permission denied (install packaging/udev/70-kelvosoft.rules into "
                     "/etc/udev/rules.d and plug the instrument in again)";
        } else {
            // A failed open leaves no handle, so the reason comes from hidapi's global error,
            // asked for with null.
            const wchar_t* reason = hid_error(nullptr);
            *error = "cannot open '" + path + "': " +
                     (reason != nullptr ? WideToUtf8(reason) : std::string("unknown reason"));
        }
    }
    return nullptr;
}

}  // namespace kxhid
