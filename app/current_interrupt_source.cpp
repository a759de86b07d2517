#include "app/current_interrupt_source.h"

#include <cstddef>

#include "channel/torvane0.h"
#include "data/tdatacalc.h"
#include "data/tmeasdata_man.h"
#include "instrument/point_record.h"
#include "instrument/qvb_direct.h"
#include "platform/byte_order.h"

namespace {

constexpr std::size_t kPairBytes = 4;  // current word, then potential word

}  // namespace

bool ChannelCurrentInterruptSource::ReadTransient(std::uint16_t intervalCode,
                                                  CurrentInterruptTransient& samples) {
    TQVBdirectcontrol& direct = channel_.DirectControl();
    if (!direct.ReadCurrentInterrupt(kCurrentInterruptSamples, intervalCode)) return false;
    // The latest point's range and gains say how the transient's words were measured.
    const PointRecord& latest = channel_.DataManager().LatestRecord();
    const Tdatacalc& calc = channel_.DataCalc();
    const auto& buffer = direct.SampleBuffer();
    for (std::size_t k = 0; k < samples.size(); ++k) {
        const std::uint8_t* pair = buffer.data() + k * kPairBytes;
        samples[k].currentA =
            calc.RawToCurrent(platform::ReadU16Le(pair), latest.currentRange, latest.currentGain);
        samples[k].potentialV =
            calc.RawToPotential(platform::ReadU16Le(pair + 2), latest.secondGain);
    }
    return true;
}
