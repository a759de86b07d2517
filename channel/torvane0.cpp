#include "channel/torvane0.h"

#include <stdexcept>
#include <string>

#include "data/kxresultlist.h"
#include "data/tdatacalc.h"
#include "data/tmeasdata_man.h"
#include "instrument/comarraytranslator.h"
#include "instrument/comdespatcher.h"
#include "instrument/link_host.h"
#include "instrument/qvb_bdirect.h"
#include "instrument/qvb_direct.h"
#include "instrument/tdevice_conf.h"
#include "instrument/tmethodconfigurator.h"
#include "parameters/g_database.h"
#include "parameters/g_parametersets.h"
#include "platform/errors.h"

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
    : host_(services.host), channelIndex_(channelIndex) {
    // The record gets its defaults and identity defaults as it is built; then the file.
    const std::filesystem::path folder = services.programFolder.empty()
                                             ? InstrumentRecords().ProgramFolder()
                                             : services.programFolder;
    if (!folder.empty()) {
        try {
            recordLoad_ = record_.LoadAtStart(folder);
        } catch (const platform::FileError& e) {
            // The channel goes on with the defaults; the caller decides how to tell the user.
            recordLoad_.message = e.what();
        }
    }
    deviceConf_ = std::make_unique<Tdevice_conf>();
    deviceConf_->SetRecord(record_);
    InstrumentRecords().SetCurrentInstrumentRecord(&record_);
    state_ = 0;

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
                        .channel = this,
                        .statusBar = services.statusBar,
                        .window = services.window});
    translator_ = std::make_unique<Tcomarraytranslator>(*deviceConf_, record_);
    directControl_ = std::make_unique<TQVBdirectcontrol>(record_, services.clock, services.host);
    despatch_ = std::make_unique<Tdespatch>(channelIndex_, record_, services.ports, services.clock,
                                            services.host);
    despatch_->SetDeviceConf(deviceConf_.get());
    despatch_->SetDataManager(dataManager_.get());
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
    despatch_->SetDeviceConf(nullptr);
    directControl_->SetDespatcher(nullptr);
    instrumentControl_->SetDespatcher(nullptr);
    dataManager_->SetWindow(nullptr);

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

bool Ttorvane0::PrepareRun() {
    state_ = 2;
    despatch_->FlushInput();
    Tmethodparameters& method = GetMethodParameters();
    try {
        configurator_->UpdateDconfig(method);
        method.RebuildIndex();
        translator_->Translate(method);
    } catch (const platform::RangeError& e) {
        // Nothing was sent: the instrument still holds its previous array.
        state_ = 1;
        host_.ShowDialog(e.what());
        return false;
    }
    despatch_->SetFastScan(translator_->State().FastScan);
    if (!translator_->Changed()) return true;
    if (!despatch_->UploadMethod(translator_->Data())) {
        // The instrument would run the array it held before; the uploaded copy stays as it
        // was, so the next start sends this array again.
        state_ = 1;
        host_.ShowMainStatus(kUploadFailedText);
        return false;
    }
    translator_->MarkUploaded();
    host_.ShowMainStatus("Method uploaded");
    return true;
}

void Ttorvane0::StartPreparedRun(bool synchronised) {
    if (synchronised)
        despatch_->StartScanNow();
    else
        despatch_->StartScan(0, 0);
    dataManager_->StartMeasurement();
    deviceConf_->SetPaused(false);
}

bool Ttorvane0::Start() {
    if (!PrepareRun()) return false;
    StartPreparedRun(false);
    return true;
}

std::uint8_t Ttorvane0::ReadShutoffCause() { return directControl_->ReadShutoffCause(); }

std::string Ttorvane0::Designation() const {
    std::string text;
    deviceConf_->GetDesignation(text);
    return text;
}
