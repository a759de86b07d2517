// The "Scan" page's commands: choosing a scan, its properties, the check marks and the buttons
// that show and hide the results.

#include <string>
#include <vector>

#include "app/ui/gui_form.h"
#include "app/ui/scan_edit_form.h"
#include "app/ui/scan_list_widget.h"
#include "channel/torvane0.h"
#include "data/kxresultlist.h"
#include "graph/ui/z_man.h"
#include "parameters/g_database.h"

namespace {

// Exists() is asked first, so a method without a title gives an empty text, and the graph's label
// is then cleared instead of keeping the title of the scan shown before.
std::string TitleOf(Tmethodparameters& method) {
    return method.Exists("Title") ? method.ParamByName("Title").Working.Text : std::string();
}

}  // namespace

void TGUIForm::ScanCheckListBoxClick(std::int32_t item, bool ctrl) {
    if (activeChannel_->State() == ChannelState::Measuring) return;
    Guarded("choose the scan", [&] {
        TkxResultlist& results = activeChannel_->ResultList();
        if (item < 0 || item >= results.Count()) return;
        // Rows count from 0 and scans from 1: with three scans the rows 0 to 2 pass the test above
        // and become scans 1 to 3.
        results.SetCurrent(item + 1);
        if (ctrl) {
            // The method being edited is committed first, because Assign() below replaces
            // CurrentMethod. A false return leaves the lambda before that happens.
            if (!CommitMethodEdit()) return;
            Tmethodparameters& scanMethod = results.GetCurrentResult().MethodSet;
            results.CurrentMethod.Assign(scanMethod);
            // The index follows the new contents, so it is rebuilt before the method page and the
            // result view are told of the method.
            results.CurrentMethod.RebuildIndex();
            methodPage_->MethodLoaded();
            PrepareResultView();
            results.ApplyMethodSettings();
            resultGraph_->Graphattributes().mlegends.TitleLabel = TitleOf(scanMethod);
        }
        resultGraph_->Refresh();
    });
}

void TGUIForm::ScanCheckListBoxMouseDown(std::int32_t item) {
    TkxResultlist& results = activeChannel_->ResultList();
    if (item < 0 || item >= results.Count()) return;
    TScaneditForm dialog(messages_, this);
    dialog.ShowScan(scanCheckListBox_->item(item)->text().toStdString(),
                    results.GetResult(item + 1).MethodSet);
    ShowModal(dialog);
    // The label is taken from the current result, not from the clicked row: a dialog opened on
    // another scan leaves the graph with the current scan's title.
    Guarded("show the scan's title", [&] {
        resultGraph_->Graphattributes().mlegends.TitleLabel =
            TitleOf(results.GetCurrentResult().MethodSet);
        resultGraph_->Refresh();
    });
}

void TGUIForm::ScanCheckListBoxClickCheck() {
    Guarded("show the checked scans", [&] {
        activeChannel_->ResultList().ShowScans(scanCheckListBox_->Checks());
        resultGraph_->Refresh();
    });
}

void TGUIForm::ShowAllScans(bool shown) {
    Guarded(shown ? "show all scans" : "hide all scans", [&] {
        // One mark for each row, all alike: four rows and shown = true give four true marks. The
        // list and the results receive the same vector, which keeps the check marks and the drawn
        // curves in step.
        const std::vector<bool> marks(static_cast<std::size_t>(scanCheckListBox_->count()), shown);
        scanCheckListBox_->SetChecks(marks);
        activeChannel_->ResultList().ShowScans(marks);
        resultGraph_->Refresh();
    });
}

void TGUIForm::HidePrevScansClick(bool lastOnly) {
    Guarded("show the scans", [&] {
        activeChannel_->ResultList().SetVisibleScans(lastOnly);
        resultGraph_->Refresh();
    });
}
