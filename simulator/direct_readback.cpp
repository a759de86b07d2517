// What the instrument reports of itself: its settings block, its hardware serial and its
// configuration memory.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "instrument/envoption_layout.h"
#include "instrument/envoptionfile.h"
#include "platform/byte_order.h"
#include "simulator/direct_answers.h"
#include "simulator/run_model.h"

namespace simulator {

namespace {

constexpr std::size_t kSettingsBlockBytes = 109;
// Where the host reads and writes the serial in the configuration memory, and its length.
constexpr std::size_t kConfigSerialAt = 2;
constexpr std::size_t kConfigSerialBytes = 6;

// Offsets in the settings block.
constexpr std::size_t kPdacWordAt = 34;
constexpr std::size_t kDdsOffAt = 47;
constexpr std::size_t kDigitalOutputsAt = 69;
constexpr std::size_t kAudioAt = 74;
constexpr std::size_t kCurrentRangeAt = 83;
constexpr std::size_t kCellRelayAt = 85;
constexpr std::size_t kDummyCellAt = 89;
constexpr std::size_t kInternalDummyAt = 94;

// The serial as the host's record names the instrument: its USB serial past the maker's two
// letters.
std::string RecordSerial(RunModel& model) {
    const std::string usbSerial = model.Record().GetText(envoption_layout::kStoredSerial);
    return usbSerial.size() >= 3 ? RecordSerialOf(usbSerial.substr(2)) : std::string();
}

}  // namespace

std::vector<std::uint8_t> DirectAnswers::SettingsBlock() const {
    std::vector<std::uint8_t> block(kSettingsBlockBytes);
    platform::WriteU16Le(&block[kPdacWordAt], settings_.dacCode);
    block[kDdsOffAt] = 1;  // the simulated instrument has no DDS running
    for (std::size_t i = 0; i < settings_.digitalOutputs.size(); ++i)
        block[kDigitalOutputsAt + i] = settings_.digitalOutputs[i] ? 1 : 0;
    block[kAudioAt] = !log_.audio.empty() && log_.audio.back() ? 1 : 0;
    block[kCurrentRangeAt] = settings_.currentRange;
    block[kCellRelayAt] = settings_.cellOn ? 1 : 0;
    block[kDummyCellAt] = settings_.dummyCell ? 1 : 0;
    block[kInternalDummyAt] = settings_.internalDummy;
    return block;
}

void DirectAnswers::PutSerialWords(std::span<std::uint8_t, 8> result) const {
    std::string serial = RecordSerial(model_);
    serial.resize(kConfigSerialBytes, ' ');
    for (std::size_t word = 0; word < 3; ++word) {
        const auto high = static_cast<std::uint8_t>(serial[2 * word]);
        const auto low = static_cast<std::uint8_t>(serial[2 * word + 1]);
        platform::WriteU16Le(&result[2 * word], static_cast<std::uint16_t>(high << 8 | low));
    }
}

void DirectAnswers::InitConfigMemory() {
    const std::string serial = RecordSerial(model_);
    for (std::size_t i = 0; i < std::min(serial.size(), kConfigSerialBytes); ++i)
        configMemory_[static_cast<std::uint16_t>(kConfigSerialAt + i)] =
            static_cast<std::uint8_t>(serial[i]);
}

}  // namespace simulator
