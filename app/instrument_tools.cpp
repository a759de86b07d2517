/*
 * Turns what the instrument tool windows show into the codes the instrument takes, and drives its
 * boot shell and multiplexer. A pulse range picks a unit, the unit scales both the bounds and the
 * levels, and the levels then go through the device configuration to become DAC codes. The shell
 * part expects OpenConsole to have succeeded before TypeConsoleLines sends the lines of a
 * RestoreCommand. Apart from the constant command table nothing is kept between calls, and the
 * waits go through the clock passed in.
 */
#include "app/instrument_tools.h"

#include "instrument/comdespatcher.h"
#include "instrument/envoptionfile.h"
#include "instrument/i_config.h"
#include "instrument/qvb_direct.h"
#include "instrument/tdevice_conf.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "platform/rounding.h"

namespace {

// Pulse periods count 10 us.
constexpr long double kPeriodCodesPerMs = 100;
// Offsets count 1/16000 V from -2.048 V.
constexpr long double kOffsetCodesPerVolt = 16000;
constexpr long double kOffsetZeroVolts = 2.048L;
// The boot shell needs a moment after the empty line before it takes a command.
constexpr std::uint32_t kShellPromptMs = 100;

}  // namespace

// Multiplying amperes by the factor gives the shown number, and dividing gives amperes back. After
// the first two, ranges go in threes per prefix: range 4 is still "m", range 5 is "u". Anything
// above 10 falls to "p", as there is no upper check here.
PulseCurrentUnit PulseUnitOf(std::uint8_t range) {
    if (range <= 1) return {"", 1};
    if (range <= 4) return {"m", 1e3L};
    if (range <= 7) return {"u", 1e6L};
    if (range <= 10) return {"n", 1e9L};
    return {"p", 1e12L};
}

// The factor brings the full scale into the shown unit: 0.001 A with factor 1000 is 1, so the
// bounds are 2 and 4. Under potential control the range plays no part.
PulseBounds PulseLevelBounds(bool currentControlled, std::uint8_t range,
                             const TEnvoptionfile& record) {
    if (!currentControlled) return {record.MaxPotential(), record.MaxPotential()};
    const long double scale = I_config::CurrentRangeFullScale(range) * PulseUnitOf(range).factor;
    return {2 * scale, 4 * scale};
}

// 2.5 ms becomes 250; the longest period that fits 16 bits is 655.35 ms, code 65535.
std::uint16_t PulsePeriodCode(long double ms) {
    return platform::RoundToU16(ms * kPeriodCodesPerMs);
}

PulseCodes MakePulseCodes(const Tdevice_conf& conf, bool currentControlled, std::uint8_t range,
                          long double high, long double low, long double highMs,
                          long double lowMs) {
    PulseCodes codes;
    if (currentControlled) {
        // Levels arrive in the shown unit while CurrentToDac gets amperes, so 25 on an "m" range
        // is passed as 0.025.
        const long double factor = PulseUnitOf(range).factor;
        codes.highLevel = conf.CurrentToDac(range, high / factor);
        codes.lowLevel = conf.CurrentToDac(range, low / factor);
    } else {
        codes.highLevel = conf.PotentialToDac(high);
        codes.lowLevel = conf.PotentialToDac(low);
    }
    codes.highPeriod = PulsePeriodCode(highMs);
    codes.lowPeriod = PulsePeriodCode(lowMs);
    return codes;
}

// 0 V gives 2.048 x 16000 = 32768, the middle of the code span; the top code 65535 stands for
// 2.0479375 V.
std::uint16_t Tessel32OffsetCode(long double volts) {
    return platform::RoundToU16((volts + kOffsetZeroVolts) * kOffsetCodesPerVolt);
}

std::optional<Tessel32Cell> Tessel32CellOf(int electrode) {
    // Checked before the division: electrode 0 would otherwise land in column 0 with row -1.
    // Electrode 10 gives 9 / 8 = 1 and 9 % 8 = 1, the second cell of "9-16".
    if (electrode < 1 || electrode > 32) return std::nullopt;
    return Tessel32Cell{(electrode - 1) / 8, (electrode - 1) % 8};
}

const std::vector<RestoreCommand>& RestoreCommands() {
    // Built once at the first call. The lines are views of string literals, so they stay valid as
    // long as the program runs. Their order matters: the target is deleted before the copy that
    // replaces it, and "portboot" comes last.
    static const std::vector<RestoreCommand> commands = {
        {"Restore factory settings", {"del torvane.kos", "copy torvane.org torvane.kos"}},
        {"Restore factory firmware",
         {"del firmware.upg", "copy firmware.org firmware.upg", "portboot"}},
        {"Restore previous firmware",
         {"del firmware.upg", "copy firmware.bak firmware.upg", "portboot"}},
        {"Save factory settings", {"del torvane.org", "copy torvane.kos torvane.org"}},
        {"Save factory firmware", {"del firmware.org", "copy firmware.exe firmware.org"}},
    };
    return commands;
}

bool OpenConsole(Tdespatch& despatch, TQVBdirectcontrol& direct) {
    despatch.SetPortOpen(true);
    if (!despatch.IsPortOpen()) return false;
    // The outcome is dropped on purpose, so true from OpenConsole tells only that the port is
    // open. The flush comes last to discard what arrived while the firmware was being left.
    static_cast<void>(direct.QuitFirmware());
    despatch.Port().SetFlowControl(false);
    despatch.FlushInput();
    return true;
}

void TypeConsoleLines(Tdespatch& despatch, platform::IClock& clock,
                      const std::vector<std::string_view>& lines) {
    for (std::string_view line : lines) {
        // Input that came in since the line before is thrown away here; no reply is read or
        // checked.
        despatch.FlushInput();
        despatch.SendConsoleText("\r\n");
        clock.Sleep(kShellPromptMs);
        despatch.SendConsoleText(std::string(line) + "\r\n");
    }
}

std::vector<std::string> ReadChannelAverages(ITessel32Module& module, platform::IClock& clock) {
    constexpr int kMuxChannels = 64;
    constexpr int kGridChannels = 32;
    constexpr std::uint32_t kSettleMs = 20;
    // The reading is shown as the module's output in mV: amperes x 10^7.
    constexpr long double kMillivoltsPerAmpere = 10000.0L * 1000.0L;
    std::vector<std::string> texts;
    // Channels 33 to 64 are switched and read too, but their readings yield no text. The settling
    // alone takes 64 x 20 ms = 1.28 s, and the multiplexer is left on channel 64. A reading of
    // 0.00012 A is shown as "1200.00 mV".
    for (int n = 1; n <= kMuxChannels; ++n) {
        module.SetMuxChannel(n);
        clock.Sleep(kSettleMs);
        const long double current = module.ReadDirectCurrent();
        if (n <= kGridChannels)
            texts.push_back(platform::FormatFloat("0.00", current * kMillivoltsPerAmpere) + " mV");
    }
    return texts;
}
