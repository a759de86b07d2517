#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "data/kxresultlist_views.h"
#include "data/tmeasdata_man_views.h"
#include "instrument/envoptionfile.h"
#include "instrument/link_channel.h"
#include "instrument/usb_com1.h"

class ChoiceLists;
class ILinkHost;
class ParameterFramework;
class TFS_device;
class TQVBdirectcontrol;
class Tcomarraytranslator;
class Tdatacalc;
class Tdespatch;
class Tdevice_conf;
class Tinstrumentcontrol;
class TkxResultlist;
class Tmeasdata_man;
class Tmethodconfigurator;
class Tmethodparameters;
class Toptionresults;

namespace platform {
class IClock;
class IMessageSink;
}  // namespace platform

// The program-wide value the channel list and its channels share: the program's current
// channel. The current instrument record lives with the records (InstrumentRecords()). GUI
// thread only; reached through ProgramChannels(); tests call Reset.
class ChannelGlobals {
public:
    // The channel the main window shows and acts on (1-based); 0 before the first is chosen.
    std::int32_t CurrentChannel = 0;

    void Reset();
};

ChannelGlobals& ProgramChannels();

// What a channel needs of the program around it. Every reference outlives the channels;
// the pointers may be null (the calls they stand for are then skipped).
struct ChannelServices {
    platform::IClock& clock;
    PortLibraries ports;
    // Status texts, dialogs and the shared poll pause of the channel's link.
    ILinkHost& host;
    ParameterFramework& framework;
    ChoiceLists& choiceLists;
    // The folder whose "torvane.kos" each new channel's record loads; empty: the folder the
    // records already use, and none at all keeps the record's defaults.
    std::filesystem::path programFolder;
    platform::IMessageSink* messages = nullptr;
    // The FastScan board's library; empty: libFastscan.so beside the executable.
    std::filesystem::path fastScanLibrary = {};
};

// One instrument channel: holds the channel's instrument record and state and owns every
// per-channel part of the link, of the measurement data and of the method handling, wired so
// that they all talk to each other and to this channel's record. It does no I/O itself apart
// from the start of a run, which it runs through its parts.
//
// Built only by the channel list, which owns it; the parts are handed out as views that live
// as long as the channel. GUI thread only.
class Ttorvane0 : public IMeasurementChannel, public ILinkChannel, public IChannelFacts {
public:
    // The main status text of a start whose method array the instrument did not take.
    static constexpr char kUploadFailedText[] = "Method upload failed";
    // Main status texts of a run the host ended: the instrument went silent or ignored an
    // abort (also the start of the message), or a fault on the host's side.
    static constexpr char kNotRespondingText[] = "Instrument not responding";
    static constexpr char kRunEndedText[] = "Run ended";

    // Builds the parts of channel channelIndex (1-based position in the channel list) in their
    // fixed order; the record's file is loaded on the way, and a missing or unreadable file
    // leaves the record's defaults (see RecordLoad).
    Ttorvane0(const ChannelServices& services, std::int32_t channelIndex);
    ~Ttorvane0() override;
    Ttorvane0(const Ttorvane0&) = delete;
    Ttorvane0& operator=(const Ttorvane0&) = delete;

    // --- Parts (views valid as long as the channel) ---
    TEnvoptionfile& Record() { return record_; }
    const TEnvoptionfile& Record() const { return record_; }
    // What the record's load at construction found; message says why the defaults stayed.
    const RecordLoadResult& RecordLoad() const { return recordLoad_; }
    Tdevice_conf& DeviceConf() { return *deviceConf_; }
    Tdatacalc& DataCalc() { return *dataCalc_; }
    Toptionresults& OptionResults() { return *optionResults_; }
    TkxResultlist& ResultList() { return *resultList_; }
    Tmeasdata_man& DataManager() { return *dataManager_; }
    Tcomarraytranslator& Translator() { return *translator_; }
    TQVBdirectcontrol& DirectControl() { return *directControl_; }
    Tdespatch& Despatcher() { return *despatch_; }
    Tinstrumentcontrol& InstrumentControl() { return *instrumentControl_; }
    Tmethodconfigurator& Configurator() { return *configurator_; }
    TFS_device& FastScanDevice() { return *fastScan_; }

    // The channel's current method: the result list's.
    Tmethodparameters& GetMethodParameters();
    // 1-based position in the channel list.
    std::int32_t ChannelIndex() const { return channelIndex_; }

    // New data or a new cycle arrived since the channel list last looked.
    bool Changed() const { return changed_; }
    void ClearChanged() { changed_ = false; }

    // Words a new scan records; filled by whoever reads them from the instrument.
    std::uint16_t SoftwareVersionWord = 0;
    std::uint16_t FirmwareVersionWord = 0;
    std::uint16_t HardwareConfigWord = 0;

    // --- Analysis defaults (group: "Peaks", "Corrosion", "Levels", "ECN", "Solarcell") ---
    // The channel's settings of the group into the current result's group; the result keeps
    // its own on/off value. Throws std::invalid_argument for an unknown group.
    void ApplyAnalysisDefaults(std::string_view group);
    // The current result's settings of the group become the channel's, switched on, without
    // the stored results of "Peaks", "Corrosion" and "Levels". Throws as above.
    void SaveAnalysisDefaults(std::string_view group);

    // --- A run ---
    // Marks the channel measuring and readies its instrument: drains the input, recomputes
    // "Dconfig", rebuilds the method's index, translates it, and uploads the array when it
    // differs from the last one the instrument took. False, with the channel idle again,
    // when the translation stops (its message goes to the host's dialog) or the instrument
    // did not acknowledge the array (kUploadFailedText on the main status, and a dialog
    // that says the run was not started); nothing is started then and the next start
    // uploads again. An instrument that went during the upload leaves the channel not
    // connected, without the dialog.
    bool PrepareRun();
    // Starts the prepared run: the scan start frame (the synchronised form 'R', 0, 0 without
    // a busy test when synchronised), then the data manager's new run; the pause flag clears.
    void StartPreparedRun(bool synchronised);
    // The scan start of StartPreparedRun, without the data manager: true when the link opened
    // the scan. A run without the board, or one whose scan did not start, leaves no FastScan
    // acquisition pending that would drop the next run's points.
    bool StartPreparedScan(bool synchronised);
    // PrepareRun, then StartPreparedRun(false) when it succeeded.
    bool Start();
    // Raises the instrument's abort line. The run ends when the instrument's end record
    // comes, and on the host side (points saved) when it has not come within kAbortGraceMs.
    void Abort();
    // What the channel list's poll does for this channel: the link's poll handler while the
    // port is open, then the watch over a run. Throws nothing: whatever the link or the data
    // manager throw ends the run on the host side, and the user is told.
    void Poll();
    // Ends a run on the host side (see Tdespatch::EndScanOnHost): the points are saved as at
    // the end of a run and the channel is idle. The next start sends the method again, since
    // an instrument that failed may have lost it.
    // status goes to the main status panel, why to the user.
    void EndRunOnHost(std::string_view status, const std::string& why);
    // EndRunOnHost without telling the user, for a caller that ends several runs at once and
    // tells of them afterwards (ReportRunFault): a box runs the event loop and would hold the
    // other runs up while it shows. False, with nothing done, while the run is being ended.
    bool EndRunOnHostUntold(std::string_view status);
    // Ends a run because the program is asked to end: the instrument's abort line goes up and
    // the points are saved as at the end of a run, with no message box that would hold the
    // close up. Nothing happens when the channel does not measure.
    void EndRunForExit();
    // The longest silence (ms) the current run allows; see SilenceBoundMs.
    std::uint32_t SilenceBound() const { return silenceBoundMs_; }

    // --- ILinkChannel ---
    ChannelState State() const override { return state_; }
    void SetState(ChannelState state) override;

    // --- IMeasurementChannel ---
    bool IsCurrentChannel() const override;
    void MarkChanged() override { changed_ = true; }
    // The channel's FastScan device (FastScanDevice()): armed is its busy flag, reading back
    // its delivering flag.
    bool FastScanBoardOpen() override;
    std::int32_t FastScanPointsPerCycle() override;
    bool FastScanArmed() override;
    bool FastScanReadingBack() override;
    std::uint8_t ReadShutoffCause() override;
    // Once per run as a dialog; further faults of the same run go to the service log.
    void ReportRunFault(const std::string& text) override;

    // --- IChannelFacts (IMeasurementChannel shares FirmwareVersion) ---
    std::string SerialNumber() const override { return record_.GetSerialNumber(); }
    std::uint16_t SoftwareVersion() const override { return SoftwareVersionWord; }
    std::uint16_t FirmwareVersion() const override { return FirmwareVersionWord; }
    std::uint16_t HardwareConfig() const override { return HardwareConfigWord; }
    std::string Designation() const override;

private:
    // A start that did not begin its run: measuring becomes idle again.
    void ReturnFromStart();
    // Ends the run when the instrument stayed silent too long or ignored an abort.
    void WatchRun();
    // The scan ends here without the instrument: points saved, channel idle.
    void EndScanHere();
    // A run the host ends: its status goes to the main panel, and the next start sends the
    // method again.
    void MarkRunEndedOnHost(std::string_view status);

    ILinkHost& host_;
    platform::IClock& clock_;
    TEnvoptionfile record_;
    RecordLoadResult recordLoad_;
    ChannelState state_ = ChannelState::NotConnected;
    std::int32_t channelIndex_ = 0;
    bool changed_ = false;
    std::uint32_t silenceBoundMs_ = 0;
    bool abortPending_ = false;
    std::uint32_t abortTick_ = 0;
    // The last poll that found the run paused: a paused instrument sends nothing, and its
    // silence counts from its resume.
    bool pausedInRun_ = false;
    std::uint32_t pausedTick_ = 0;
    bool runFaultTold_ = false;
    bool endingRun_ = false;
    std::unique_ptr<Tdevice_conf> deviceConf_;
    std::unique_ptr<Tdatacalc> dataCalc_;
    std::unique_ptr<Toptionresults> optionResults_;
    std::unique_ptr<TkxResultlist> resultList_;
    std::unique_ptr<Tmeasdata_man> dataManager_;
    std::unique_ptr<Tcomarraytranslator> translator_;
    std::unique_ptr<TQVBdirectcontrol> directControl_;
    std::unique_ptr<Tdespatch> despatch_;
    std::unique_ptr<Tinstrumentcontrol> instrumentControl_;
    std::unique_ptr<Tmethodconfigurator> configurator_;
    std::unique_ptr<TFS_device> fastScan_;
};
