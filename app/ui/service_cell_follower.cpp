/*
 * Brings the direct page up to date after the service window may have moved the cell. Settings
 * read back from the instrument come first; without them the last sent cell is shown, if its
 * change count differs from the one seen before. Either way the page is then sampled and its
 * widget redrawn.
 */
#include "app/ui/service_cell_follower.h"

#include <utility>

#include "app/direct_page.h"
#include "app/ui/direct_page_widget.h"
#include "channel/torvane0.h"
#include "instrument/qvb_bdirect.h"
#include "instrument/qvb_direct.h"
#include "service/settings_block.h"

ServiceCellFollower::ServiceCellFollower(std::function<Ttorvane0&()> activeChannel,
                                         DirectPage& page, DirectPageWidget* widget)
    : activeChannel_(std::move(activeChannel)), page_(page), widget_(widget) {}

void ServiceCellFollower::CellMayHaveChanged() {
    Ttorvane0& channel = activeChannel_();
    if (channel.State() == ChannelState::Measuring) return;
    const Tinstrumentcontrol& control = channel.InstrumentControl();
    const Tinstrumentcontrol::SentCell& sent = control.LastSentCell();
    TQVBdirectcontrol& direct = channel.DirectControl();
    if (direct.ReadSettings()) {
        const ServiceSettings settings = DecodeSettingsBlock(direct.SettingsBlock());
        HeldCell held;
        held.cellOn = settings.cellRelay != 0;
        held.currentRange = settings.currentRange;
        held.dacCode = settings.pdac;
        held.dummyCell = settings.dummyCell != 0;
        held.internalDummy = settings.internalDummy;
        page_.ShowHeldCell(held);
    } else if (sent.changes != seenChanges_) {
        page_.ShowSentCell(sent, control.CellConfig());
    } else {
        return;
    }
    // Stored after a read-back too: if the next read fails and nothing was sent in between, the
    // equal counts leave the page alone.
    seenChanges_ = sent.changes;
    page_.Button8Click();
    if (widget_ != nullptr) widget_->Refresh();
}
