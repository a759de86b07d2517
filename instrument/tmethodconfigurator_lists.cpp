// The program-wide choice lists that the method configurator writes for the channel's
// instrument: current ranges, second working electrode ranges, potential ranges and modes.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "instrument/envoptionfile.h"
#include "instrument/tmethodconfigurator.h"
#include "instrument/value_text.h"
#include "parameters/choice_lists.h"
#include "parameters/g_database.h"

namespace catalogue = technique_catalogue;

namespace {

// Index = absolute current range, 0 = 10 A ... 13 = 1 pA.
constexpr std::array<std::string_view, 14> kCurrentRanges = {
    "10A", "1A",    "100mA", "10mA", "1mA",   "100uA", "10uA",
    "1uA", "100nA", "10nA",  "1nA",  "100pA", "10pA",  "1pA"};
// The second working electrode's ranges start at 10 mA.
constexpr std::size_t kFirstBistatRange = 3;

// The base list. The 20 V, 50 V and 100 V lists hold these values times 2, 5 and 10 in the same
// positions, so a position means the same fraction of the top range in all four.
constexpr std::array<std::string_view, 9> k10VRanges = {"10V",  "4V",   "1V",  "400mV", "100mV",
                                                        "40mV", "10mV", "4mV", "1mV"};
constexpr std::array<std::string_view, 9> k20VRanges = {"20V",  "8V",   "2V",  "800mV", "200mV",
                                                        "80mV", "20mV", "8mV", "2mV"};
constexpr std::array<std::string_view, 9> k100VRanges = {"100V",  "40V",   "10V",  "4V",  "1V",
                                                         "400mV", "100mV", "40mV", "10mV"};
// The 20 V list without its first entry, so every label sits one position earlier than there.
constexpr std::array<std::string_view, 8> k8VRanges = {"8V",   "2V",   "800mV", "200mV",
                                                       "80mV", "20mV", "8mV",   "2mV"};
constexpr std::array<std::string_view, 9> k50VRanges = {"50V",   "20V",  "5V",   "2V", "500mV",
                                                        "200mV", "50mV", "20mV", "5mV"};

// The E50 module divides every potential by 50.
constexpr double kE50Scale = 0.02;

// Copies count items from position first into strings the caller owns. Nothing checks the bounds,
// so first + count must not exceed N.
template <std::size_t N>
std::vector<std::string> Lines(const std::array<std::string_view, N>& items, std::size_t first,
                               std::size_t count) {
    std::vector<std::string> lines;
    for (std::size_t i = first; i < first + count; ++i) lines.emplace_back(items[i]);
    return lines;
}

template <std::size_t N>
std::vector<std::string> Lines(const std::array<std::string_view, N>& items) {
    return Lines(items, 0, N);
}

// Picks a base list from the model, then lets each option replace it as a whole. The last matching
// rule wins, so the order of the statements is part of the result.
std::vector<std::string> PotentialRanges(const TEnvoptionfile& record) {
    const DerivedFlags& flags = record.Flags();
    std::vector<std::string> lines;
    if (record.IsBrisanePlus())
        lines = Lines(k20VRanges);
    else if (record.HasEdoubler())
        lines = Lines(k100VRanges);
    else if (record.IsBrisane8V())
        lines = Lines(k8VRanges);
    else if (record.HasExtendedRange() && flags.IsPellixE)
        lines = Lines(k50VRanges);
    else
        lines = Lines(k10VRanges);

    if (record.IsBrisanePlusTypeII()) lines = Lines(k10VRanges);
    // Lasts only for power editions other than 2 and 3, whose own rules follow and replace the
    // list again.
    if (flags.HasPowerEdition && record.HasExtendedRange()) lines = Lines(k10VRanges);
    if (flags.PowerEdition == 2) lines = Lines(k20VRanges);
    if (flags.PowerEdition == 3)
        lines = record.HasExtendedRange() ? Lines(k100VRanges) : Lines(k10VRanges);
    if (flags.BoosterKind == 1 && record.HasExtendedRange()) lines = Lines(k100VRanges);
    if (flags.BoosterKind == 3) lines = Lines(k20VRanges);
    // Must stay last, because it scales whichever list the rules above settled on: a 10 V entry
    // comes to stand for 0.2 V.
    if (record.HasE50Module()) I_config::ScaleListValues(lines, kE50Scale);
    return lines;
}

bool OffersFastScan(std::uint8_t group, std::uint8_t technique) {
    return (group == catalogue::kCyclicVoltammetry && (technique == 0 || technique == 3)) ||
           (group == catalogue::kTransients && (technique == 0 || technique == 1));
}

}  // namespace

// Rewrites lists that the whole program shares, so they reflect the group and technique of the
// latest call.
void Tmethodconfigurator::FillChoiceLists(std::uint8_t group, std::uint8_t technique,
                                          Tmethodparameters& set) {
    const DerivedFlags& flags = record_.Flags();

    // A count from the top of kCurrentRanges, not an index: 10 ends at 10 nA, 12 at 100 pA and 14
    // at 1 pA. The IsMirlo rule comes last and so overrides the high-sensitivity count.
    std::size_t currentRanges = 10;  // down to 10 nA
    if (flags.HasHiSens) currentRanges = group == catalogue::kImpedance ? 12 : 14;
    if (flags.IsMirlo) currentRanges = 11;  // down to 1 nA
    ChoiceList& currents = choiceLists_.List(kCurrentRangeList);
    currents.SetItems(Lines(kCurrentRanges, 0, currentRanges));
    if (set.Exists("Current Range")) {
        // The parameter may carry a list of its own instead of the shared one, and would then keep
        // the old ranges. The second test avoids setting the shared list from its own items.
        ChoiceList* own = set.ParamByName("Current Range").Working.List;
        if (own != nullptr && own != &currents) own->SetItems(currents.Items());
    }

    // Position 0 of this list is absolute range 3, so position p stands for range p + 3. Seven
    // items run from 10 mA to 10 nA; with high sensitivity there are 14 - 3 = 11, down to 1 pA.
    choiceLists_.List(kBistatRangeList)
        .SetItems(Lines(kCurrentRanges, kFirstBistatRange,
                        flags.HasHiSens ? kCurrentRanges.size() - kFirstBistatRange : 7));

    choiceLists_.List(kPotentialRangeList).SetItems(PotentialRanges(record_));

    // The order must match the constants of method_mode, since "Mode" is compared with them by
    // number. FastScan comes last, so leaving it out does not move the other two.
    std::vector<std::string> modes = {"Standard", "HiSpeed"};
    if (record_.HasFastScan() && OffersFastScan(group, technique)) modes.emplace_back("FastScan");
    choiceLists_.List(kModeList).SetItems(std::move(modes));
}
