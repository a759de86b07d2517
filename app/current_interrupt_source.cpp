#include "app/current_interrupt_source.h"

#include <cstddef>

#include "app/direct_readout.h"
#include "channel/torvane0.h"
#include "data/tdatacalc.h"
#include "instrument/qvb_direct.h"
#include "platform/byte_order.h"

namespace {

constexpr std::size_t kPairBytes = 4;  // current word, then potential word

}  // namespace

bool ChannelCurrentInterruptSource::ReadTransient(std::uint16_t intervalCode,
                                                  CurrentInterruptTransient& samples) {
    TQVBdirectcontrol& direct = channel_.DirectControl();
    // The transient is measured on the range and gains the instrument holds now. The data
    // manager's latest point may be older than the last range change or the connect: the
    // instrument reports its idle state only every few hundred milliseconds, and a transient
    // converted on another range is wrong by decades.
    DirectSample present;
    if (!QueryDirectSample(direct, present)) return false;
    if (!direct.ReadCurrentInterrupt(kCurrentInterruptSamples, intervalCode)) return false;
    const Tdatacalc& calc = channel_.DataCalc();
    const auto& buffer = direct.SampleBuffer();
    for (std::size_t k = 0; k < samples.size(); ++k) {
        const std::uint8_t* pair = buffer.data() + k * kPairBytes;
        samples[k].currentA =
            calc.RawToCurrent(platform::ReadU16Le(pair), present.currentRange, present.currentGain);
        samples[k].potentialV =
            calc.RawToPotential(platform::ReadU16Le(pair + 2), present.secondGain);
    }
    return true;
}
