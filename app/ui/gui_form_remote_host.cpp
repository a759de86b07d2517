/*
 * Chooses what carries the slot status and then starts the remote host on it. CreateStatusMap has
 * to run before StartRemoteControl, which passes on a plain pointer to statusMap_, so the map must
 * also outlive the host. Every path through CreateStatusMap leaves a usable object: a
 * NullSlotStatus stands in when there is no folder, the folder is refused or the slot reports a
 * problem.
 */
#include "app/remote_slot_status.h"
#include "app/runtime_folder_notes.h"
#include "app/slot_status.h"
#include "app/ui/connection_bar_part.h"
#include "app/ui/direct_control_part.h"
#include "app/ui/gui_form.h"
#include "app/ui/method_sheet_part.h"
#include "app/ui/remote_host.h"
#include "app/ui/status_bar_part.h"

void TGUIForm::CreateStatusMap() {
    if (services_.remoteFolder.empty()) {
        statusMap_ = std::make_unique<NullSlotStatus>();
        return;
    }
    // A folder another user made first (or a link in its place) must not stop the program.
    if (std::string refused = RemoteControlNote(services_.remoteFolder); !refused.empty()) {
        statusBarPart_->AddStartNote(refused);
        statusMap_ = std::make_unique<NullSlotStatus>();
        return;
    }
    auto slot = std::make_unique<RemoteSlotStatus>(services_.remoteFolder, services_.clock);
    if (!slot->Problem().empty()) {
        statusMapProblem_ = slot->Problem();
        messages_.ShowMessage(platform::MessageKind::Error, statusMapProblem_);
        statusMap_ = std::make_unique<NullSlotStatus>();
        return;
    }
    // Slot number 0 means none was free; the user gets a note, but the object is still kept.
    if (slot->SlotNumber() == 0) statusBarPart_->AddStartNote(kNoFreeSlotNote);
    statusMap_ = std::move(slot);
}

void TGUIForm::StartRemoteControl() {
    // The cast gives null when a NullSlotStatus was put in place, which tells the host there is no
    // real slot.
    remoteHost_ = std::make_unique<RemoteHost>(
        RemoteHostParts{dynamic_cast<RemoteSlotStatus*>(statusMap_.get()), *this, *routedMessages_,
                        [this] { return activeChannel_; }, *pageControl1_, *direct_->Sheet(),
                        *methodPart_->Sheet(), direct_->Page(), *direct_->Widget(),
                        *connectionBar_->ConnectButton(), connectionBar_->Connection(),
                        methodPart_->Page(), [this] { return methodPart_->CommitEdit(); },
                        *measurementControl_, [this] { UpdateActions(); }});
    const std::string problem = remoteHost_->Problem();
    if (problem.empty()) return;
    statusMapProblem_ =
        "Can't Create Memory Map in '" + services_.remoteFolder.string() + "': " + problem;
    messages_.ShowMessage(platform::MessageKind::Error, statusMapProblem_);
}
