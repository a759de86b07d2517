#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "instrument/channel_state.h"
#include "instrument/usb_com1.h"

class TEnvoptionfile;
class Tchannels;

// The main window's rules that need no window: the program's command line, the channel
// accessor's bounds, the device list and its refresh on activation and on a device change,
// the close question, the About box's release line, and the fixed order in which the window
// builds and tears down the program. GUI thread only.

// Channels the windows offer; the accessor refuses numbers above it.
inline constexpr std::int32_t kMaxChannels = 24;
inline constexpr std::uint32_t kPollIntervalMs = 200;
// Widths in pixels of the six panels of the main window's status bar.
inline constexpr std::array<int, 6> kStatusPanelWidths = {100, 100, 100, 100, 100, 50};
inline constexpr char kCloseQuestion[] =
    "Closing application will terminate measurement. The points measured so far will be saved.";
// Heads the one message that tells what went wrong as the window closed.
inline constexpr char kClosingProblems[] = "Not everything could be saved as the program closed:";
inline constexpr char kHelpFileName[] = "KelvoSoft.hlp";

// The command line after the program name. Options start with "--" and are taken out before
// the file rule looks at the first remaining argument.
struct ProgramArguments {
    std::vector<std::string> files;
    // --simulated-instruments=N: N simulated instruments beside the real ones.
    std::int32_t simulatedInstruments = 0;
};

// Throws std::invalid_argument with the message to print for an unknown "--" option (it names
// the options there are) and for a count that is not a whole number from 0 to kMaxChannels.
ProgramArguments ParseProgramArguments(std::span<const std::string> arguments);

// What the program prints on standard output for --help (the options, what they take and the
// folders it uses) or --version ("KelvoSoft " + version), and then exits 0 without starting;
// none when neither is among the arguments. The first of the two given wins. cellLines: one
// line per simulated cell, its name first, for the help.
std::optional<std::string> InformationRequested(std::span<const std::string> arguments,
                                                std::string_view version,
                                                std::span<const std::string> cellLines);

// The text from the last "." that comes after the last "\", ":" or "/" (the folder separator
// here); empty when there is none.
std::string ArgumentExtension(std::string_view argument);

enum class StartFile { None, DataFile, DataSet };
// What the first file argument opens at start: exactly ".kdf" a data file, exactly ".kds" a
// data set (compared case-sensitively); anything else, and no argument, nothing.
StartFile StartFileOf(std::span<const std::string> files);

// The channel accessor takes 0 (the active channel) to kMaxChannels; other numbers throw
// platform::RangeError.
void CheckChannelNumber(std::int32_t n);

// A window about to close asks first when any channel measures.
bool CloseNeedsQuestion(std::span<const ChannelState> channelStates);
// The states of channels 1..count.
std::vector<ChannelState> ChannelStates(Tchannels& channels);
// Sends the disconnect command to every channel that is connected (state not 0). Returns how
// many got it.
std::int32_t DisconnectConnectedChannels(Tchannels& channels);
// Ends every running scan as the end of a run does, its points saved (the program is asked to
// end). Returns how many were running.
std::int32_t EndRunningScans(Tchannels& channels);

// "Release " + the record's release number as "0.000" + " [3]".
std::string ReleaseLine(const TEnvoptionfile& record);

// The connect controls as the device rules see them; the main window implements it.
class IDeviceControls {
public:
    virtual ~IDeviceControls() = default;
    virtual void SetConnectEnabled(bool enabled) = 0;
    // Replaces the device box's entries; selected is 0-based, -1 none.
    virtual void SetDevices(const std::vector<SlotListEntry>& entries, std::int32_t selected) = 0;
    // The box's text without an entry ("no devices").
    virtual void SetDeviceText(std::string_view text) = 0;
};

// The activation rule: Connect enabled; a closed port lists the devices into the box, the
// first one selected and made the port's selected device, or "no devices". An open port
// keeps the connected instrument shown. (A device change is ConnectControl::DeviceChanged.)
void RefreshDeviceList(Tkxs_usbport& port, IDeviceControls& controls);
// The steps of building and tearing down the main window, in the order the window runs them.
enum class LifecycleStep {
    // Creation
    CreateHistoryLists,
    CreateStatusMap,
    ForceDecimalPoint,
    SetHelpFile,
    HideOptionalPages,
    CreateChargeData,
    CreateChannels,
    CreatePollTimer,
    MakeChannelOneActive,
    GiveTranslatorFastScanDevice,
    CreateMethodGrid,
    BindResultContainers,
    BindDataManager,
    SelectConnectionMode,
    FillTechniqueTree,
    GiveGraphsOptionMenu,
    LoadSettings,
    PrepareGraphs,
    CreateBatchManager,
    RefreshDevices,
    CreateTilePanel,
    SelectDefaults,
    OpenCommandLineFile,
    // Destruction
    FreeTilePanel,
    DisconnectChannels,
    SaveSettings,
    UnbindScanLists,
    FreeBatchManagerAndLists,
    SaveInstrumentRecord,
    FreeStatusMap,
    FreeChannels,
};

std::span<const LifecycleStep> CreationSteps();
std::span<const LifecycleStep> DestructionSteps();
std::string_view StepName(LifecycleStep step);
