/*
 * Forwards report traffic to the backend connection that Open obtains and lowers an open flag when
 * a result says the device has gone. A lost device keeps its connection object until Close, so the
 * null tests below catch only a device not opened or already closed.
 */
#include "hidlib/hid_device.h"

namespace kxhid {

HidDevice::HidDevice(std::string path) : path_(std::move(path)) {}

void HidDevice::Open(IHidBackend& backend, std::string* error) {
    connection_ = backend.Open(path_, error);
    // Fetched before the flag rises, so a thread that sees IsOpen true also finds the serial
    // number filled in.
    if (connection_) serialNumber_ = connection_->SerialNumber();
    open_.store(connection_ != nullptr);
}

void HidDevice::Close() {
    open_.store(false);
    connection_.reset();
}

HidIo HidDevice::Checked(HidIo result) {
    if (result == HidIo::Gone) MarkGone();
    return result;
}

HidIo HidDevice::Read(std::span<std::uint8_t> report, std::uint32_t timeoutMs,
                      std::size_t* received) {
    *received = 0;
    if (!connection_) return HidIo::Gone;
    return Checked(connection_->Read(report, timeoutMs, received));
}

HidIo HidDevice::WriteReport(std::span<const std::uint8_t> report) {
    if (!connection_) return HidIo::Gone;
    return Checked(connection_->Write(report));
}

HidIo HidDevice::SetFeature(std::span<const std::uint8_t> report) {
    if (!connection_) return HidIo::Gone;
    return Checked(connection_->SetFeature(report));
}

HidIo HidDevice::GetFeature(std::span<std::uint8_t> report) {
    if (!connection_) return HidIo::Gone;
    return Checked(connection_->GetFeature(report));
}

void HidDevice::Wake() {
    if (connection_) connection_->Wake();
}

}  // namespace kxhid
