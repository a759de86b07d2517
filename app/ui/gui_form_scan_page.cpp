// The "Scan" page's commands: the check marks and the buttons that show and hide the results.

#include <vector>

#include "app/ui/gui_form.h"
#include "app/ui/scan_list_widget.h"
#include "channel/torvane0.h"
#include "data/kxresultlist.h"
#include "graph/ui/z_man.h"

void TGUIForm::ScanCheckListBoxClickCheck() {
    Guarded("show the checked scans", [&] {
        activeChannel_->ResultList().ShowScans(scanCheckListBox_->Checks());
        resultGraph_->Refresh();
    });
}

void TGUIForm::ShowAllScans(bool shown) {
    Guarded(shown ? "show all scans" : "hide all scans", [&] {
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
