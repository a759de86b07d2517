#pragma once

#include <memory>
#include <string>
#include <vector>

#include "hidlib/hid_backend.h"

namespace kxhid {

// Real devices through hidapi's hidraw back end. Calls on one device are serialised by a
// mutex of that device; a read holds it for at most its time-out, which the worker keeps at
// 5 ms, so a feature report from a caller waits no longer than that.
class HidapiBackend : public IHidBackend {
public:
    HidapiBackend();
    ~HidapiBackend() override;
    HidapiBackend(const HidapiBackend&) = delete;
    HidapiBackend& operator=(const HidapiBackend&) = delete;

    std::vector<HidDeviceInfo> Enumerate() override;
    std::unique_ptr<IHidConnection> Open(const std::string& path, std::string* error) override;
};

}  // namespace kxhid
