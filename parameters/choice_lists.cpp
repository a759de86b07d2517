/*
 * Keeps the item texts of the program's choice lists and converts a list to and from
 * line-separated text. ProgramChoiceLists creates the shared instance on first use, and its
 * constructor fills it through Reset from a constant table. Changing a list replaces its whole
 * item vector, so references obtained from Item or Items must not be kept across SetItems, SetText
 * or Reset.
 */
#include "parameters/choice_lists.h"

#include <cstddef>

#include "platform/ascii_text.h"
#include "platform/errors.h"

namespace {

// A row's position is the list id and an item's position is the number parameters refer to, so
// inserting or reordering entries changes what existing numbers mean. A row too few would still
// compile and leave the last list empty.
const std::array<std::vector<std::string>, kChoiceListCount>& InitialItems() {
    static const std::array<std::vector<std::string>, kChoiceListCount> items = {{
        {"LinearSweep", "CyclicVoltammetry", "Transients", "ElectroAnalysis", "Impedance",
         "Corrosion"},
        {"Standard", "Average current", "True linear sweep"},
        {"Standard", "HiSpeed"},
        {"10A", "1A", "100mA", "10mA", "1mA", "100uA", "10uA", "1uA", "100nA", "10nA", "1nA",
         "100pA", "10pA", "1pA"},
        {"10mA", "1mA", "100uA", "10uA", "1uA", "100nA", "10nA", "1nA", "100pA", "10pA", "1pA"},
        {"10V", "4V", "1V", "400mV", "100mV", "40mV", "10mV", "4mV", "1mV"},
        {"none", "A + B*y", "exp(A + B*y)", "10^(A + B*y)", "A + B*y + C*x"},
        {"automatic", "1MHz", "100kHz", "10kHz", "1kHz", "10Hz"},
        {"Standard", "Scanning"},
        {"Standard", "Centered"},
        {"Cell-4EL", "Cell-2EL", "dummy 1", "dummy 2", "dummy 3", "dummy 4"},
        {"automatic", "high speed", "standard", "high stability"},
        {"4 Electrodes", "2 Electrodes"},
        {"Low power", "Hi power", "Double power"},
        {"none", "2 channels", "4 channels", "8 channels", "16 channels", "24 channels",
         "32 channels", "40 channels", "48 channels", "56 channels", "64 channels"},
        {"whole peak", "front flank", "rear flank"},
        {"proportional", "absolute"},
        {"plateau"},
        {"absolute", "differential"},
        {"proportional", "absolute"},
        {"none", "5 points", "11 points", "25 points"},
        {"1st derivative", "2nd derivative"},
        {"E control", "I control", "Open cell", "Z control", "P control"},
        {"Empty", "DefineMethod", "ExecuteMethod", "Loop", "LoopEnd", "DirectCommand", "EditMethod",
         "LoadMethod"},
        {"standard", "INT_ac I", "INT_ac E", "EXT_ac EI", "EXT_ac I", "EXT_ac E", "EXT_I INT_E",
         "EXT_E INT_I", "DirectE", "DirectE_INT_I", "Bistat", "EXT_I BiStat"},
        {"10 p/decade", "20 p/decade", "40 p/decade", "80 p/decade", "160 p/decade"},
    }};
    return items;
}

constexpr std::string_view kReferenceElectrodes =
    "NHE\r\n"
    "Hg/Hg2Cl2 sat KCl\r\n"
    "Hg/Hg2Cl2 1M KCl\r\n"
    "Ag/AgCl sat KCl\r\n"
    "Ag/AgCl 1M KCl\r\n"
    "Ag/AgCl seawater\r\n"
    "Hg/HgSO4 sat K2SO4\r\n"
    "Hg/HgSO4 0.5M H2SO4\r\n"
    "Cu/CuSO4 sat CuSO4\r\n";

}  // namespace

const std::string& ChoiceList::Item(int index) const {
    // The negative test has to precede the cast to an unsigned index.
    if (index < 0 || index >= Count())
        throw platform::RangeError("choice item " + std::to_string(index) + " out of bounds");
    return items_[static_cast<std::size_t>(index)];
}

// SetText restores the same items from this text, provided no item itself contains CR or LF.
std::string ChoiceList::Text() const {
    std::string text;
    for (const std::string& item : items_) {
        text += item;
        text += "\r\n";
    }
    return text;
}

// The new items are built completely before the old ones are replaced, so text may even point into
// the current items. Empty text gives an empty list.
void ChoiceList::SetText(std::string_view text) {
    std::vector<std::string> items;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        // The last line has no line end; the rest of the text is its item.
        if (end == std::string_view::npos) {
            items.emplace_back(text.substr(start));
            break;
        }
        items.emplace_back(text.substr(start, end - start));
        start = end + 1;
        // CR LF must count as one end, or each such line would be followed by an empty item.
        // "a\r\nb\n\nc" gives a, b, an empty item and c.
        if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
    }
    items_ = std::move(items);
}

int ChoiceList::IndexOf(std::string_view text) const {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (platform::SameTextIgnoringCase(items_[i], text)) return static_cast<int>(i);
    return -1;
}

ChoiceLists::ChoiceLists() { Reset(); }

ChoiceList& ChoiceLists::List(int id) {
    if (id < 0 || id >= kChoiceListCount)
        throw platform::RangeError("choice list " + std::to_string(id) + " does not exist");
    return lists_[static_cast<std::size_t>(id)];
}

ChoiceList* ChoiceLists::Find(int id) {
    if (id < 0 || id >= kChoiceListCount) return nullptr;
    return &lists_[static_cast<std::size_t>(id)];
}

void ChoiceLists::Reset() {
    // The items are copied into the existing list objects, so the table stays intact for the next
    // Reset.
    for (std::size_t id = 0; id < lists_.size(); ++id) lists_[id].SetItems(InitialItems()[id]);
    ReferenceElectrodes = std::string(kReferenceElectrodes);
}

ChoiceLists& ProgramChoiceLists() {
    static ChoiceLists lists;
    return lists;
}
