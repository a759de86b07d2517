// The data page and what it reads of the window: the active channel's results, the result
// view's kind and buttons, its command array, the temporary-files folder.

#include <QDesktopServices>
#include <QToolButton>
#include <QUrl>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "app/data_dialog_folder.h"
#include "app/ui/data_sheet_page.h"
#include "app/ui/file_command_part.h"
#include "app/ui/gui_form.h"
#include "app/ui/result_sheet_bars.h"
#include "channel/torvane0.h"
#include "data/datahandoptions.h"
#include "data/kxresultlist.h"
#include "graph/ui/z_man.h"
#include "graph/z_pars.h"
#include "graph/z_strans.h"
#include "instrument/comarraytranslator.h"

// Gives the value of an extra channel as its graph draws it. Component 2 of the point is the raw
// value, and it is returned unchanged when there are no results or the current result's method has
// no "Data Options".
long double TGUIForm::ShownAnalogValue(const TZtLine& line, std::int32_t channel,
                                       std::int32_t point) {
    long double value = line.Get(2, point);
    TkxResultlist* results = ActiveResultList();
    if (results == nullptr || results->Count() == 0 ||
        !results->GetCurrentResult().MethodSet.Exists("Data Options"))
        return value;
    // Through the Y transform and coefficients of the extra graph that draws the channel.
    TZtGraph* graph = PeripheralGraph(1);
    // The range test comes first because it guards the index into mhiddenlines, which is used from
    // 1. A channel hidden in extra graph 1 takes its axes from extra graph 2.
    if (channel >= 1 && channel <= TZtAattributes::kHiddenLineCount &&
        graph->Graphattributes().mhiddenlines[channel])
        graph = PeripheralGraph(2);
    const Taxisoutlook& axes = graph->Graphattributes().maxisoutlook;
    // TransformValue is not handed the offset and slopes, so they are put into the program-wide
    // object before the call. They stay there afterwards.
    TransformValues& coefficients = TransformValues::Program();
    coefficients.TransOffset = axes.TransOffset;
    coefficients.TransSlope = axes.TransSlope;
    coefficients.TransXSlope = axes.TransXSlope;
    TZpoint shown;
    shown[1] = line.Get(1, point);
    shown[2] = value;
    shown[3] = line.Get(3, point);
    TransformValue(axes.Yaxis.transform, shown, value);
    return value;
}

// The links are callbacks that look up the active channel, the buttons and the folders when
// called, so the page sees the present state and not that of the moment it was built.
DataSheetPage* TGUIForm::BuildDataSheet() {
    DataSheetPageLinks links;
    links.results = [this] { return ActiveResultList(); };
    links.view = [this] {
        DataSheetView view;
        view.kind = resultPage_->View().ResultViewKind();
        view.biStat = resultPage_->View().BiStatView();
        view.idensity = resultPage_->ResultBars()->IdensityToolButton()->isChecked();
        view.ecorrected = resultPage_->ResultBars()->EcorrToolButton()->isChecked();
        return view;
    };
    links.extras = [this] {
        DataSheetExtras extras;
        extras.buildChargePlot = [this] { return resultPage_->BuildChargePlot(); };
        extras.analogValue = [this](std::int32_t channel, std::int32_t point) {
            TZtContainer& analog = containers_.peripheraldata;
            // The line count is tested before GetLine is called. With 2 lines, channel 3 yields
            // NaN, and so does point 11 of a line with 10 points, because the channels may hold
            // fewer points than the scan.
            if (channel > analog.LineCount() || point > analog.GetLine(channel)->Count())
                return std::numeric_limits<long double>::quiet_NaN();
            return ShownAnalogValue(*analog.GetLine(channel), channel, point);
        };
        return extras;
    };
    links.commandArray = [this] {
        // Data() is only a view of the translator's bytes; the page gets its own copy, which later
        // changes to the translator don't touch.
        const std::span<const std::uint8_t> data = activeChannel_->Translator().Data();
        return std::vector<std::uint8_t>(data.begin(), data.end());
    };
    links.guarded = [this](const char* doing, const std::function<void()>& handler) {
        Guarded(doing, handler);
    };
    links.showModal = [this](QDialog& dialog) { ShowModal(dialog); };
    links.exportFolder = [this] { return fileCommands_->DialogFolder(); };
    links.spreadsheetFolder = [] { return ProgramDataHandlingOptions().TempFolder(); };
    links.openFile = [](const std::filesystem::path& file) {
        return QDesktopServices::openUrl(
            QUrl::fromLocalFile(QString::fromStdString(file.string())));
    };
    return new DataSheetPage(containers_, std::move(links), messages_, pageControl1_);
}
