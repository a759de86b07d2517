/*
 * Makes the main window's decisions apart from any widget: what the command line asks for, which
 * file opens at start, which channels are affected by closing, what the device list shows and in
 * which order the window is built and taken down. Arguments pass first through
 * InformationRequested, which may answer and end the start, then through ParseProgramArguments,
 * whose files StartFileOf judges. The channel functions walk Tchannels by numbers starting at 1
 * and act on the state each channel reports at that moment. The lifecycle tables only name the
 * steps and their order; carrying them out is left to the caller.
 */
#include "app/main_window_rules.h"

#include <stdexcept>

#include "app/connect_control.h"
#include "channel/tchannels.h"
#include "instrument/comdespatcher.h"
#include "instrument/envoptionfile.h"
#include "instrument/qvb_bdirect.h"
#include "platform/errors.h"

namespace {

// The '=' belongs to the option, so what follows the prefix is the count itself, and the option
// without '=' is refused as unknown.
constexpr std::string_view kSimulatedOption = "--simulated-instruments=";
constexpr std::string_view kHelpOption = "--help";
constexpr std::string_view kVersionOption = "--version";
// Quoted in the message for an unknown option, so an option added to the program has to be added
// here as well.
constexpr char kOptionList[] =
    "--simulated-instruments=N, --simulated-cell=NAME, --help and --version";

// The order is the content of this table: channels are created before channel 1 is made active,
// settings are loaded before the graphs are prepared, and the command-line file is opened last,
// when the other steps are done.
constexpr LifecycleStep kCreation[] = {
    LifecycleStep::CreateHistoryLists,   LifecycleStep::CreateStatusMap,
    LifecycleStep::ForceDecimalPoint,    LifecycleStep::SetHelpFile,
    LifecycleStep::HideOptionalPages,    LifecycleStep::CreateChargeData,
    LifecycleStep::CreateChannels,       LifecycleStep::CreatePollTimer,
    LifecycleStep::MakeChannelOneActive, LifecycleStep::GiveTranslatorFastScanDevice,
    LifecycleStep::CreateMethodGrid,     LifecycleStep::BindResultContainers,
    LifecycleStep::BindDataManager,      LifecycleStep::SelectConnectionMode,
    LifecycleStep::FillTechniqueTree,    LifecycleStep::GiveGraphsOptionMenu,
    LifecycleStep::LoadSettings,         LifecycleStep::PrepareGraphs,
    LifecycleStep::CreateBatchManager,   LifecycleStep::RefreshDevices,
    LifecycleStep::CreateTilePanel,      LifecycleStep::SelectDefaults,
    LifecycleStep::OpenCommandLineFile,
};

// Not the creation order reversed: channels are disconnected first but freed last, with the saving
// of settings and of the instrument record in between.
constexpr LifecycleStep kDestruction[] = {
    LifecycleStep::FreeTilePanel,
    LifecycleStep::DisconnectChannels,
    LifecycleStep::SaveSettings,
    LifecycleStep::UnbindScanLists,
    LifecycleStep::FreeBatchManagerAndLists,
    LifecycleStep::SaveInstrumentRecord,
    LifecycleStep::FreeStatusMap,
    LifecycleStep::FreeChannels,
};

// A whole number 0..kMaxChannels written with digits only.
std::int32_t ParseCount(std::string_view text) {
    // Two characters at most keep the value below 100, so the sum cannot overflow. "03" passes as
    // 3, while "003" and an empty text are refused. The exceptions carry no text because
    // ParseProgramArguments catches them and words its own message.
    if (text.empty() || text.size() > 2) throw std::invalid_argument("");
    std::int32_t value = 0;
    for (const char c : text) {
        // Digits only: a sign or a blank, as in "+3" or " 3", is refused too.
        if (c < '0' || c > '9') throw std::invalid_argument("");
        value = value * 10 + (c - '0');
    }
    if (value > kMaxChannels) throw std::invalid_argument("");
    return value;
}

}  // namespace

// Arguments not starting with "--" are taken as files, in their order, even one with a single dash
// such as "-x". When the count is given more than once, the last one holds. The caller must have
// dealt with --help, --version and --simulated-cell beforehand, as main does, because here they
// would be thrown out as unknown.
ProgramArguments ParseProgramArguments(std::span<const std::string> arguments) {
    ProgramArguments parsed;
    for (const std::string& argument : arguments) {
        if (!argument.starts_with("--")) {
            parsed.files.push_back(argument);
            continue;
        }
        if (!argument.starts_with(kSimulatedOption))
            throw std::invalid_argument("unknown option '" + argument + "' (the options are " +
                                        kOptionList + "; --help tells what they do)");
        // A view into the argument, which outlives this turn of the loop; the message below quotes
        // it as the user typed it.
        const std::string_view count = std::string_view(argument).substr(kSimulatedOption.size());
        try {
            parsed.simulatedInstruments = ParseCount(count);
        } catch (const std::invalid_argument&) {
            throw std::invalid_argument("'" + std::string(count) +
                                        "' is not a number of simulated instruments (use 0 to " +
                                        std::to_string(kMaxChannels) + ")");
        }
    }
    return parsed;
}

// The first of the two options in argument order decides: "--help --version" prints the help.
// Other arguments are passed over unchecked, so a wrong option beside --version does not stop the
// answer. Without either option the result is empty and the start goes on.
std::optional<std::string> InformationRequested(std::span<const std::string> arguments,
                                                std::string_view version,
                                                std::span<const std::string> cellLines) {
    for (const std::string& argument : arguments) {
        if (argument == kVersionOption) return "KelvoSoft " + std::string(version) + "\n";
        if (argument != kHelpOption) continue;
        std::string help =
            "Usage: kelvosoft [OPTION]... [FILE]\n"
            "Electrochemical measurements with potentiostat and galvanostat instruments.\n"
            "FILE, a data file (.kdf) or a data set (.kds), is opened at start.\n"
            "\n"
            "  --simulated-instruments=N  N simulated instruments (0 to " +
            std::to_string(kMaxChannels) +
            ") listed after the attached ones\n"
            "  --simulated-cell=NAME      the cell the simulated instruments measure:\n";
        // CellLines in main pads the names to a column already, so only the indent and the line
        // end are added here.
        for (const std::string& line : cellLines) help += "      " + line + "\n";
        help +=
            "  --help                     print this text and exit\n"
            "  --version                  print the version and exit\n"
            "\n"
            "Settings and data are kept in $KELVOSOFT_PROGRAM_FOLDER when it is set, else in\n"
            "$XDG_DATA_HOME/KelvoSoft (~/.local/share/KelvoSoft).\n";
        return help;
    }
    return std::nullopt;
}

// The result includes the dot: "run.old.kdf" gives ".kdf" and "run." gives ".". Backslash, colon
// and slash all count as separators.
std::string ArgumentExtension(std::string_view argument) {
    const std::size_t separator = argument.find_last_of("\\:/");
    const std::size_t dot = argument.rfind('.');
    if (dot == std::string_view::npos) return {};
    // A dot before the last separator belongs to a folder: "data.kdf/run" has no extension.
    if (separator != std::string_view::npos && dot < separator) return {};
    return std::string(argument.substr(dot));
}

// Only the first file counts; further ones do not change the result. The comparison minds letter
// case, so ".KDF" gives None just as an unknown extension does.
StartFile StartFileOf(std::span<const std::string> files) {
    if (files.empty()) return StartFile::None;
    const std::string extension = ArgumentExtension(files.front());
    if (extension == ".kdf") return StartFile::DataFile;
    if (extension == ".kds") return StartFile::DataSet;
    return StartFile::None;
}

void CheckChannelNumber(std::int32_t n) {
    // Both ends are allowed: 0 and kMaxChannels pass, -1 and kMaxChannels + 1 throw.
    if (n < 0 || n > kMaxChannels) throw platform::RangeError();
}

// Works on plain states, as ChannelStates delivers them, so it needs no channel objects. One
// measuring channel is enough; an empty list needs no question.
bool CloseNeedsQuestion(std::span<const ChannelState> channelStates) {
    for (const ChannelState state : channelStates)
        if (state == ChannelState::Measuring) return true;
    return false;
}

// A snapshot: index 0 holds channel 1, and later changes of a channel do not reach the list.
std::vector<ChannelState> ChannelStates(Tchannels& channels) {
    std::vector<ChannelState> states;
    for (std::int32_t i = 1; i <= channels.Count(); ++i)
        states.push_back(channels.GetChannel(i).State());
    return states;
}

// Channels in any state but NotConnected are told to disconnect, measuring ones included. The
// result counts the calls made; it says nothing about how an instrument responded.
std::int32_t DisconnectConnectedChannels(Tchannels& channels) {
    std::int32_t sent = 0;
    for (std::int32_t i = 1; i <= channels.Count(); ++i) {
        Ttorvane0& channel = channels.GetChannel(i);
        if (channel.State() == ChannelState::NotConnected) continue;
        channel.InstrumentControl().Disconnect();
        ++sent;
    }
    return sent;
}

std::int32_t EndRunningScans(Tchannels& channels) {
    std::int32_t ended = 0;
    for (std::int32_t i = 1; i <= channels.Count(); ++i) {
        Ttorvane0& channel = channels.GetChannel(i);
        // The state is asked channel by channel as the loop reaches it, so a run that an earlier
        // turn of the loop brought to an end is not ended twice or counted.
        if (channel.State() != ChannelState::Measuring) continue;
        channel.EndRunForExit();
        ++ended;
    }
    return ended;
}

std::string ReleaseLine(const TEnvoptionfile& record) {
    return "Release " + record.GetReleaseText() + " [" + "3" + "]";
}

void RefreshDeviceList(Tkxs_usbport& port, IDeviceControls& controls) {
    // Done ahead of the early return, so the connect control is enabled even when the list is left
    // alone.
    controls.SetConnectEnabled(true);
    // With an open port neither the list nor the port's selected entry is touched, so the choice
    // in use stays as it is.
    if (port.IsOpen()) return;
    std::vector<SlotListEntry> names;
    port.EnumerateDevices(names);
    if (names.empty()) {
        // Index -1 goes with the empty list, and the port's selected entry is not changed on this
        // path.
        controls.SetDevices(names, -1);
        controls.SetDeviceText(kNoDevicesText);
        return;
    }
    controls.SetDevices(names, 0);
    // The port gets the same entry that index 0 marks in the controls; changing only one of the
    // two would let the shown device differ from the one the port has selected.
    port.SetSelectedEntry(names.front().object);
}

// The spans look into constant arrays of static storage, so callers may keep them without copying.
std::span<const LifecycleStep> CreationSteps() { return kCreation; }
std::span<const LifecycleStep> DestructionSteps() { return kDestruction; }

std::string_view StepName(LifecycleStep step) {
    // There is no default case, so a compiler that checks switches over enumerations can report a
    // step added without a name. A value outside the enumerators falls through to the empty view
    // at the end.
    switch (step) {
        case LifecycleStep::CreateHistoryLists:
            return "create history lists";
        case LifecycleStep::CreateStatusMap:
            return "create status map";
        case LifecycleStep::ForceDecimalPoint:
            return "force decimal point";
        case LifecycleStep::SetHelpFile:
            return "set help file";
        case LifecycleStep::HideOptionalPages:
            return "hide optional pages";
        case LifecycleStep::CreateChargeData:
            return "create charge data";
        case LifecycleStep::CreateChannels:
            return "create channels";
        case LifecycleStep::CreatePollTimer:
            return "create poll timer";
        case LifecycleStep::MakeChannelOneActive:
            return "make channel 1 active";
        case LifecycleStep::GiveTranslatorFastScanDevice:
            return "give translator FastScan device";
        case LifecycleStep::CreateMethodGrid:
            return "create method grid";
        case LifecycleStep::BindResultContainers:
            return "bind result containers";
        case LifecycleStep::BindDataManager:
            return "bind data manager";
        case LifecycleStep::SelectConnectionMode:
            return "select connection mode";
        case LifecycleStep::FillTechniqueTree:
            return "fill technique tree";
        case LifecycleStep::GiveGraphsOptionMenu:
            return "give graphs option menu";
        case LifecycleStep::LoadSettings:
            return "load settings";
        case LifecycleStep::PrepareGraphs:
            return "prepare graphs";
        case LifecycleStep::CreateBatchManager:
            return "create batch manager";
        case LifecycleStep::RefreshDevices:
            return "refresh devices";
        case LifecycleStep::CreateTilePanel:
            return "create tile panel";
        case LifecycleStep::SelectDefaults:
            return "select defaults";
        case LifecycleStep::OpenCommandLineFile:
            return "open command-line file";
        case LifecycleStep::FreeTilePanel:
            return "free tile panel";
        case LifecycleStep::DisconnectChannels:
            return "disconnect channels";
        case LifecycleStep::SaveSettings:
            return "save settings";
        case LifecycleStep::UnbindScanLists:
            return "unbind scan lists";
        case LifecycleStep::FreeBatchManagerAndLists:
            return "free batch manager and lists";
        case LifecycleStep::SaveInstrumentRecord:
            return "save instrument record";
        case LifecycleStep::FreeStatusMap:
            return "free status map";
        case LifecycleStep::FreeChannels:
            return "free channels";
    }
    return {};
}
