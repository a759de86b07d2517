#pragma once

// The method configurator of a channel. Its jobs are split over these files:
//   tmethodconfigurator.cpp         catalogue, "Dconfig", configuring a set, technique tree
//   tmethodconfigurator_lists.cpp   the shared choice lists written for the instrument
//   tmethodconfigurator_use.cpp     which parameters each technique, model and level uses
//   tmethodconfigurator_checks.cpp  the limit checks of typed values

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "instrument/technique_catalogue.h"
#include "instrument/technique_tree.h"

class ChoiceLists;
class ParameterFramework;
class TEnvoptionfile;
class Tdevice_conf;
class Tmethodparameter;
class Tmethodparameters;

// The access level a method carries in bits 14-15 of its "Dconfig" word: word shr 14.
std::uint16_t DconfigAccessLevel(std::uint16_t word);
// word with bits 14-15 set to level 1, 2 or 3; any other level clears them. Bits 0-13 stay.
std::uint16_t SetDconfigAccessLevel(std::int32_t level, std::uint16_t word);

// The items of a method's "Mode" choice.
namespace method_mode {
inline constexpr std::int32_t kStandard = 0;
inline constexpr std::int32_t kHiSpeed = 1;
inline constexpr std::int32_t kFastScan = 2;
}  // namespace method_mode

// Joins a channel's method sets to its instrument: the catalogue of six technique groups, the
// in-use flag of every parameter for the technique, the instrument and the access level, the
// program-wide choice lists of techniques, modes and ranges for the instrument, and the
// configuration word "Dconfig" (bit 0 current-controlled, bit 1 HiSpeed or FastScan, bit 2
// FastScan, bits 14-15 the method's access level). It also checks typed values against what the
// instrument can do.
//
// A method set here is one of the main method table: "Method" (the group), "Technique" and
// "Dconfig" are its first three parameters and are read by position, because while a file is
// read the set's path index is not built yet. Whether the set "has" another parameter, and that
// parameter's value, come from the path index (Exists, ParamByName), which is the one the
// previous RebuildIndex built: after a technique change the first rebuild sets the flags from
// the old index and the second one settles them. Sets with fewer than three parameters are
// left alone.
//
// One per channel, owned by the channel object; the device configuration, the record, the
// framework and the choice lists must outlive it. Creating one registers it as the
// framework's method-changed hook (the newest wins); destroying it removes that registration
// if it is still its own. GUI thread only.
class Tmethodconfigurator {
public:
    // record is the instrument record bound to deviceConf. Fills the "Method" choice list with
    // the six groups and the "Technique" list with the techniques of group 0.
    Tmethodconfigurator(const Tdevice_conf& deviceConf, const TEnvoptionfile& record,
                        ParameterFramework& framework, ChoiceLists& choiceLists);
    ~Tmethodconfigurator();
    Tmethodconfigurator(const Tmethodconfigurator&) = delete;
    Tmethodconfigurator& operator=(const Tmethodconfigurator&) = delete;

    // Puts ParametersChanged, MethodGroupChanged and ValidateParameter into the set's change,
    // method-changed and validation events. The set's owner clears them before this object
    // goes away.
    void InstallHandlers(Tmethodparameters& set);

    // Rebuilds "Dconfig" from the technique, "Mode" and this configurator's access level; every
    // other bit becomes 0. Run before every start or upload. Throws platform::RangeError when
    // "Method" or "Technique" lies outside 0..255; nothing changes then.
    void UpdateDconfig(Tmethodparameters& set);
    // The unit of "E start" and "E end" while a technique sweeps relative to the open-circuit
    // potential it measures before each sweep (the corrosion rate monitor).
    static constexpr char kRestRelativeVolts[] = "V vs Eoc";

    // Sets the in-use flag of every top-level parameter from position 4 on, writes the choice
    // lists for the instrument and keeps bits 0 and 1 of "Dconfig" in step, and gives "E start"
    // and "E end" the unit kRestRelativeVolts where they are relative; the access level
    // becomes the one stored in "Dconfig". Throws platform::RangeError, before anything
    // changes, when "Method" is not a group 0..5, "Technique" lies outside 0..255 or "Dconfig"
    // outside 0..65535.
    void ConfigureParameters(Tmethodparameters& set);
    // Whether the main-table parameter id is in use for technique `technique` of group `group`
    // on this instrument, at the program-wide access level and with the current FastScan flag.
    bool IsParameterUsed(std::int32_t id, std::uint8_t group, std::uint8_t technique) const;
    static bool IsCurrentControlled(std::uint8_t group, std::uint8_t technique);

    // Clears the tree and adds one root per group (its data the word of the group's first
    // technique) with a node per technique; "Impedance" only with the FRA option, "TrueLinear"
    // only with the LinScan option.
    void FillTechniqueTree(ITechniqueTree& tree);
    // Selects the node of the current technique, or none when the last fill made none. Throws
    // platform::RangeError for a current group above 5 or a current technique above 8.
    void SelectTechniqueNode(ITechniqueTree& tree) const;
    // The group's technique names, each followed by CR LF. Throws platform::RangeError for a
    // group outside 0..5.
    void GetGroupItemsText(std::int32_t group, std::string& text) const;
    // The program-wide "Technique" list := the techniques of group. Throws as GetGroupItemsText.
    void MethodGroupChanged(std::int32_t group);
    // The change event: ConfigureParameters, then the current group and technique follow
    // "Method" and "Technique".
    void ParametersChanged(Tmethodparameters& set);
    // Stores level (0..65535) in the set's "Dconfig", configures the set and makes level the
    // program-wide access level. Throws platform::RangeError for any other level.
    void SetAccessLevel(std::int32_t level, Tmethodparameters& set);

    // The validation event: runs CheckParameter and shows a failed check's message (the
    // parameter's LastError) through the framework's message sink, then answers true whatever
    // the check found, so the set takes the value; a value that does not fit its instrument
    // code is refused later, when the method is translated. Throws what CheckParameter throws.
    bool ValidateParameter(Tmethodparameters& set, Tmethodparameter& parameter,
                           std::string_view text);
    // False when the typed text breaks a limit of the instrument or the mode; the message goes
    // into parameter.LastError, which a passing check leaves as it was. Reads the current group
    // and technique, not the set's. Throws EMathError (platform/checked_math.h) for a division
    // by zero, platform::OverflowError for a point count beyond 32 bits and
    // platform::ConvertError for text that is not a number; nothing is set then.
    bool CheckParameter(Tmethodparameters& set, Tmethodparameter& parameter, std::string_view text);

    // "Method" and "Technique" as the last change event saw them.
    std::uint8_t CurrentGroup() const { return currentGroup_; }
    std::uint8_t CurrentTechnique() const { return currentTechnique_; }
    // The level found in the last configured method; 0 at creation.
    std::int32_t AccessLevel() const { return accessLevel_; }
    // "Mode" = FastScan as last seen.
    bool FastScan() const { return fastScan_; }

private:
    // Ids of the framework's program-wide choice lists that the configurator rewrites.
    static constexpr int kMethodList = 0;
    static constexpr int kTechniqueList = 1;
    static constexpr int kModeList = 2;
    static constexpr int kCurrentRangeList = 3;
    static constexpr int kBistatRangeList = 4;
    static constexpr int kPotentialRangeList = 5;

    void FillChoiceLists(std::uint8_t group, std::uint8_t technique, Tmethodparameters& set);
    void ShowRestRelativePotentials(Tmethodparameters& set);

    const Tdevice_conf& deviceConf_;  // not owned; the channel's
    const TEnvoptionfile& record_;    // not owned; the record bound to deviceConf_
    ParameterFramework& framework_;   // not owned
    ChoiceLists& choiceLists_;        // not owned
    // Nodes of the last FillTechniqueTree, by group and technique; kNoNode where none was made.
    std::array<std::array<ITechniqueTree::Node, technique_catalogue::kSlots>,
               technique_catalogue::kGroupCount>
        nodes_;
    std::uint8_t currentGroup_ = 0;
    std::uint8_t currentTechnique_ = 0;
    std::int32_t accessLevel_ = 0;
    bool fastScan_ = false;
};
