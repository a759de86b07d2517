#include "channel/torvane0.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>

#include "channel/run_watch.h"
#include "data/kxresultlist.h"
#include "data/tdatacalc.h"
#include "data/tmeasdata_man.h"
#include "instrument/comarraytranslator.h"
#include "instrument/comdespatcher.h"
#include "instrument/fs_device.h"
#include "instrument/link_host.h"
#include "instrument/qvb_bdirect.h"
#include "instrument/qvb_direct.h"
#include "instrument/tdevice_conf.h"
#include "instrument/tmethodconfigurator.h"
#include "parameters/g_database.h"
#include "parameters/g_parametersets.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/program_folder.h"
#include "platform/scope_exit.h"

namespace {

// The top-level parameter of an option set that holds the analysis group.
Tmethodparameter& AnalysisGroup(Tmethodparameters& set, std::string_view group) {
    for (std::int32_t i = 1; i <= set.Count(); ++i) {
        Tmethodparameter& p = set.Param(i);
        if (p.Working.Name == group && p.ChildSet) return p;
    }
    throw std::invalid_argument("no analysis group '" + std::string(group) +
                                "' in the option set (use Peaks, Corrosion, Levels, ECN or "
                                "Solarcell)");
}

// Empties a stored-result list of an analysis group, so that defaults never carry data.
void EmptyResultList(Tmethodparameters& settings, std::string_view name) {
    for (std::int32_t i = 1; i <= settings.Count(); ++i) {
        Tmethodparameter& p = settings.Param(i);
        if (p.Working.Name != name) continue;
        if (auto* rows = dynamic_cast<Tdynamiclistparameters*>(p.ChildSet.get())) rows->SetCount(0);
        p.Working.Rows = 0;
        p.Working.IntValue = 0;
    }
    settings.RebuildIndex();
}

}  // namespace

void ChannelGlobals::Reset() { CurrentChannel = 0; }

ChannelGlobals& ProgramChannels() {
    static ChannelGlobals globals;
    return globals;
}

Ttorvane0::Ttorvane0(const ChannelServices& services, std::int32_t channelIndex)
    : host_(services.host), clock_(services.clock), channelIndex_(channelIndex) {
    // The record gets its defaults and identity defaults as it is built; then the file, and
    // the identity defaults again.
    const std::filesystem::path folder = services.programFolder.empty()
                                             ? InstrumentRecords().ProgramFolder()
                                             : services.programFolder;
    if (!folder.empty()) {
        try {
            recordLoad_ = record_.LoadAtStart(folder);
        } catch (const platform::FileError& e) {
            // The channel goes on with the defaults; the caller decides how to tell the user.
            recordLoad_.message = std::string(e.what()) + "; the file is kept as it is";
        }
        // The load copied the file's checksum; until this instrument tells its own, the
        // record is not in step with it.
        record_.SetIdentityDefaults();
    }
    deviceConf_ = std::make_unique<Tdevice_conf>();
    deviceConf_->SetRecord(record_);
    InstrumentRecords().SetCurrentInstrumentRecord(&record_);
    state_ = ChannelState::NotConnected;

    dataCalc_ = std::make_unique<Tdatacalc>(channelIndex_);
    dataCalc_->SetCalibration(record_, *deviceConf_);
    dataCalc_->Clock = &services.clock;
    optionResults_ = std::make_unique<Toptionresults>();
    resultList_ = std::make_unique<TkxResultlist>(channelIndex_, services.clock);
    resultList_->Channel = this;
    resultList_->Messages = services.messages;
    dataManager_ = std::make_unique<Tmeasdata_man>(channelIndex_, services.clock);
    dataManager_->Wire({.resultList = *resultList_,
                        .record = record_,
                        .deviceConf = *deviceConf_,
                        .dataCalc = dataCalc_.get(),
                        .channel = this});
    translator_ = std::make_unique<Tcomarraytranslator>(*deviceConf_, record_);
    fastScan_ = std::make_unique<TFS_device>(services.clock,
                                             services.fastScanLibrary.empty()
                                                 ? platform::ExecutableFolder() / "libFastscan.so"
                                                 : services.fastScanLibrary);
    translator_->SetFastScanDevice(fastScan_.get());
    directControl_ = std::make_unique<TQVBdirectcontrol>(record_, services.clock, services.host);
    despatch_ = std::make_unique<Tdespatch>(channelIndex_, record_, services.ports, services.clock,
                                            services.host);
    despatch_->SetDeviceConf(deviceConf_.get());
    despatch_->SetDataManager(dataManager_.get());
    despatch_->SetChannel(this);
    despatch_->SetFastScanDevice(fastScan_.get());
    directControl_->SetDespatcher(despatch_.get());
    instrumentControl_ = std::make_unique<Tinstrumentcontrol>();
    instrumentControl_->SetDespatcher(despatch_.get());
    instrumentControl_->SetCellConfigByte(0);
    configurator_ = std::make_unique<Tmethodconfigurator>(*deviceConf_, record_, services.framework,
                                                          services.choiceLists);
    configurator_->InstallHandlers(GetMethodParameters());
    changed_ = true;
}

Ttorvane0::~Ttorvane0() {
    // Nothing may call into a part after it is gone: the method set's handlers point at the
    // configurator and the link at the data manager.
    Tmethodparameters& method = GetMethodParameters();
    method.OnChange = nullptr;
    method.OnMethodChanged = nullptr;
    method.OnValidate = nullptr;
    despatch_->SetDataManager(nullptr);
    despatch_->SetChannel(nullptr);
    despatch_->SetFastScanDevice(nullptr);
    despatch_->SetDeviceConf(nullptr);
    translator_->SetFastScanDevice(nullptr);
    directControl_->SetDespatcher(nullptr);
    instrumentControl_->SetDespatcher(nullptr);

    dataCalc_.reset();
    optionResults_.reset();
    instrumentControl_.reset();
    directControl_.reset();
    configurator_.reset();
    dataManager_.reset();  // refers to the result list to the end
    resultList_.reset();
    translator_.reset();
    // The link goes before the conversion rules it was given; closing its port needs neither.
    despatch_.reset();
    deviceConf_.reset();
}

Tmethodparameters& Ttorvane0::GetMethodParameters() { return resultList_->CurrentMethod; }

bool Ttorvane0::IsCurrentChannel() const {
    return ProgramChannels().CurrentChannel == channelIndex_;
}

void Ttorvane0::ApplyAnalysisDefaults(std::string_view group) {
    Tmethodparameter& resultGroup = AnalysisGroup(resultList_->GetCurrentResult().OptionSet, group);
    const bool resultOn = resultGroup.Working.Flag;
    optionResults_->RebuildIndex();
    Tmethodparameter& channelGroup = AnalysisGroup(*optionResults_, group);
    resultGroup.ChildSet->Assign(*channelGroup.ChildSet);
    resultGroup.Working.Flag = resultOn;
}

void Ttorvane0::SaveAnalysisDefaults(std::string_view group) {
    Toptionresults& resultOptions = resultList_->GetCurrentResult().OptionSet;
    Tmethodparameter& resultGroup = AnalysisGroup(resultOptions, group);
    resultOptions.RebuildIndex();
    Tmethodparameter& channelGroup = AnalysisGroup(*optionResults_, group);
    channelGroup.ChildSet->Assign(*resultGroup.ChildSet);
    channelGroup.Working.Flag = true;
    Tmethodparameters& settings = *channelGroup.ChildSet;
    if (group == "Peaks") {
        EmptyResultList(settings, "Peakresults");
    } else if (group == "Levels") {
        EmptyResultList(settings, "Levelresults");
    } else if (group == "Corrosion") {
        for (std::int32_t i = 1; i <= settings.Count(); ++i)
            if (settings.Param(i).Working.Name == "Corrosion results")
                settings.Param(i).Working.Flag = false;
    }
}

void Ttorvane0::ReturnFromStart() {
    // An instrument that went while the start waited for it leaves the channel not connected.
    if (state_ == ChannelState::Measuring) state_ = ChannelState::Idle;
}

bool Ttorvane0::PrepareRun() {
    state_ = ChannelState::Measuring;
    // Every start passes here, the program's own start action included.
    silenceBoundMs_ = SilenceBoundMs(GetMethodParameters());
    abortPending_ = false;
    pausedInRun_ = false;
    runFaultTold_ = false;
    despatch_->FlushInput();
    Tmethodparameters& method = GetMethodParameters();
    try {
        configurator_->UpdateDconfig(method);
        method.RebuildIndex();
        translator_->Translate(method);
    } catch (const platform::RangeError& e) {
        // Nothing was sent: the instrument still holds its previous array.
        ReturnFromStart();
        fastScan_->ClearRunFlags();
        host_.ShowDialog(e.what());
        return false;
    }
    // Said before the run, and kept for the run's report in its data file.
    for (const std::string& notice : translator_->Notices()) host_.ShowNotice(notice);
    resultList_->RunNotices = translator_->Notices();
    despatch_->SetFastScan(translator_->State().FastScan);
    if (!translator_->Changed()) return true;
    if (!despatch_->UploadMethod(translator_->Data())) {
        // The instrument would run the array it held before; the uploaded copy stays as it
        // was, so the next start sends this array again.
        ReturnFromStart();
        fastScan_->ClearRunFlags();
        // An instrument that went during the upload was told of already.
        if (state_ == ChannelState::NotConnected) return false;
        host_.ShowMainStatus(kUploadFailedText);
        host_.ShowDialog("Channel " + std::to_string(channelIndex_) +
                         " did not take the method: the instrument refused its upload, so the "
                         "run was not started. Check the instrument and start again.");
        return false;
    }
    translator_->MarkUploaded();
    host_.ShowMainStatus("Method uploaded");
    return true;
}

bool Ttorvane0::StartPreparedScan(bool synchronised) {
    if (!despatch_->FastScan()) fastScan_->ClearRunFlags();
    if (synchronised)
        despatch_->StartScanNow();
    else
        despatch_->StartScan(0, 0);
    if (despatch_->ScanOpen()) return true;
    fastScan_->ClearRunFlags();
    return false;
}

void Ttorvane0::StartPreparedRun(bool synchronised) {
    StartPreparedScan(synchronised);
    dataManager_->StartMeasurement();
    deviceConf_->SetPaused(false);
}

bool Ttorvane0::Start() {
    if (!PrepareRun()) return false;
    StartPreparedRun(false);
    return true;
}

bool Ttorvane0::FastScanBoardOpen() { return fastScan_->BoardOpen(); }

std::int32_t Ttorvane0::FastScanPointsPerCycle() { return fastScan_->WaveformPointCount(); }

bool Ttorvane0::FastScanArmed() { return fastScan_->Busy(); }

bool Ttorvane0::FastScanReadingBack() { return fastScan_->Delivering(); }

void Ttorvane0::SetState(ChannelState state) {
    state_ = state;
    if (state_ != ChannelState::Measuring) abortPending_ = false;
}

void Ttorvane0::Abort() {
    despatch_->SetAbortLine(true);
    if (state_ != ChannelState::Measuring || abortPending_) return;
    abortPending_ = true;
    abortTick_ = clock_.TickCount();
}

void Ttorvane0::Poll() {
    try {
        if (despatch_->IsPortOpen()) despatch_->Poll();
        WatchRun();
    } catch (const std::exception& e) {
        // What the link does not drop as one bad record (an autosave that cannot write, a
        // fault at the end of the run) ends the run; the other channels go on.
        try {
            EndRunOnHost(kRunEndedText, "The run on channel " + std::to_string(channelIndex_) +
                                            " was ended: " + e.what() +
                                            ". Its points are kept; save them with File > "
                                            "Save as.");
        } catch (const std::exception& again) {
            // Ending failed as well: the channel is idle all the same.
            if (state_ == ChannelState::Measuring) state_ = ChannelState::Idle;
            ReportRunFault(again.what());
        }
    }
}

void Ttorvane0::WatchRun() {
    if (state_ != ChannelState::Measuring || !despatch_->ScanOpen()) return;
    const std::uint32_t now = clock_.TickCount();
    const auto channel = [this] { return "channel " + std::to_string(channelIndex_); };
    if (abortPending_ && platform::TicksSince(abortTick_, now) >= kAbortGraceMs) {
        EndRunOnHost(kNotRespondingText, std::string(kNotRespondingText) + ": " + channel() +
                                             " did not confirm the abort; the run was ended "
                                             "and its points saved.");
        return;
    }
    if (deviceConf_->Paused()) {
        pausedInRun_ = true;
        pausedTick_ = now;
        return;
    }
    std::uint32_t silentMs = platform::TicksSince(despatch_->LastRecordTick(), now);
    if (pausedInRun_) silentMs = std::min(silentMs, platform::TicksSince(pausedTick_, now));
    if (silentMs > silenceBoundMs_)
        EndRunOnHost(kNotRespondingText,
                     std::string(kNotRespondingText) + ": " + channel() + " sent nothing for " +
                         std::to_string(silentMs / 1000) +
                         " s; the run was ended and its points saved. Check the cable and the "
                         "instrument's power.");
}

void Ttorvane0::EndRunOnHost(std::string_view status, const std::string& why) {
    // The message box below runs the event loop, whose timer may poll this channel again.
    if (endingRun_) return;
    endingRun_ = true;
    const platform::ScopeExit ended{[this]() noexcept { endingRun_ = false; }};
    MarkRunEndedOnHost(status);
    ReportRunFault(why);
    EndScanHere();
}

bool Ttorvane0::EndRunOnHostUntold(std::string_view status) {
    if (endingRun_) return false;
    endingRun_ = true;
    const platform::ScopeExit ended{[this]() noexcept { endingRun_ = false; }};
    MarkRunEndedOnHost(status);
    EndScanHere();
    return true;
}

void Ttorvane0::MarkRunEndedOnHost(std::string_view status) {
    host_.ShowMainStatus(status);
    // The instrument may have lost its array in a reset; the next start sends it again.
    translator_->ForceUpload();
}

void Ttorvane0::EndRunForExit() {
    if (state_ != ChannelState::Measuring || endingRun_) return;
    EndScanHere();
}

void Ttorvane0::EndScanHere() {
    abortPending_ = false;
    despatch_->EndScanOnHost();
    if (state_ == ChannelState::Measuring) state_ = ChannelState::Idle;
}

void Ttorvane0::ReportRunFault(const std::string& text) {
    if (runFaultTold_) {
        host_.ServiceLine(text);
        return;
    }
    runFaultTold_ = true;
    host_.ShowDialog(text);
}

std::uint8_t Ttorvane0::ReadShutoffCause() { return directControl_->ReadShutoffCause(); }

std::string Ttorvane0::Designation() const {
    std::string text;
    deviceConf_->GetDesignation(text);
    return text;
}
