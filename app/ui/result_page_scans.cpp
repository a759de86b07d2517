// The result page's "Scan" page: choosing a scan, its properties, the check marks and the
// buttons that show and hide the results.

#include <string>
#include <vector>

#include "app/ui/result_page.h"
#include "app/ui/scan_edit_form.h"
#include "app/ui/scan_list_widget.h"
#include "channel/torvane0.h"
#include "data/kxresultlist.h"
#include "graph/ui/z_man.h"
#include "parameters/g_database.h"

namespace {

// A method without a "Title" parameter gives an empty title; the parameter is looked up once
// Exists has found it.
std::string TitleOf(Tmethodparameters& method) {
    return method.Exists("Title") ? method.ParamByName("Title").Working.Text : std::string();
}

}  // namespace

void ResultPage::ScanCheckListBoxClick(std::int32_t item, bool ctrl) {
    // List rows count from 0 and results from 1, so with result 3 current the highlight goes back
    // to row 2.
    if (Channel().State() == ChannelState::Measuring) {
        // The list moved its highlight before asking; it goes back to the scan still current.
        scanCheckListBox_->SelectItem(Channel().ResultList().CurrentIndex - 1);
        return;
    }
    links_.guarded("choose the scan", [&] {
        TkxResultlist& results = Channel().ResultList();
        if (item < 0 || item >= results.Count()) return;
        results.SetCurrent(item + 1);
        if (ctrl) {
            // A value still being typed is settled before the method under it is replaced. If it
            // is refused, the handler ends here: the clicked scan is already current, but the
            // channel keeps its method.
            if (!links_.commitMethodEdit()) return;
            Tmethodparameters& scanMethod = results.GetCurrentResult().MethodSet;
            // The copy and its index come first, because the method page and PrepareResultView
            // both work from the channel's method. The title is set after them, so the scan's own
            // title is the one drawn.
            results.CurrentMethod.Assign(scanMethod);
            results.CurrentMethod.RebuildIndex();
            links_.methodLoaded();
            PrepareResultView();
            results.ApplyMethodSettings();
            resultGraph_->Graphattributes().mlegends.TitleLabel = TitleOf(scanMethod);
        }
        resultGraph_->Refresh();
    });
}

void ResultPage::ScanCheckListBoxMouseDown(std::int32_t item) {
    // A run may delete the oldest result while the dialog shows it.
    if (Channel().State() == ChannelState::Measuring) return;
    TkxResultlist& results = Channel().ResultList();
    // With 5 results, items 0 to 4 pass and become results 1 to 5; item 5 or a negative one ends
    // here, before the list row is read.
    if (item < 0 || item >= results.Count()) return;
    TScaneditForm dialog(messages_, this);
    dialog.ShowScan(scanCheckListBox_->item(item)->text().toStdString(),
                    results.GetResult(item + 1).MethodSet);
    // The dialog is a local object, so showModal has to return after it has closed, not before.
    links_.showModal(dialog);
    links_.guarded("show the scan's title", [&] {
        // The title comes from the current result, which need not be the scan that was clicked.
        resultGraph_->Graphattributes().mlegends.TitleLabel =
            TitleOf(results.GetCurrentResult().MethodSet);
        resultGraph_->Refresh();
    });
}

void ResultPage::ScanCheckListBoxClickCheck() {
    links_.guarded("show the checked scans", [&] {
        Channel().ResultList().ShowScans(scanCheckListBox_->Checks());
        resultGraph_->Refresh();
    });
}

void ResultPage::ShowAllScans(bool shown) {
    links_.guarded(shown ? "show all scans" : "hide all scans", [&] {
        // One mark per list row, all alike. The list and the results get the same vector, so the
        // check marks agree with the curves shown.
        const std::vector<bool> marks(static_cast<std::size_t>(scanCheckListBox_->count()), shown);
        scanCheckListBox_->SetChecks(marks);
        Channel().ResultList().ShowScans(marks);
        resultGraph_->Refresh();
    });
}

void ResultPage::HidePrevScansClick(bool lastOnly) {
    links_.guarded("show the scans", [&] {
        // No marks are written to the list here, unlike in ShowAllScans; the result list itself
        // works out which scans to show.
        Channel().ResultList().SetVisibleScans(lastOnly);
        resultGraph_->Refresh();
    });
}
