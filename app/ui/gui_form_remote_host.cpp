#include "app/remote_slot_status.h"
#include "app/runtime_folder_notes.h"
#include "app/slot_status.h"
#include "app/ui/gui_form.h"
#include "app/ui/remote_host.h"

void TGUIForm::CreateStatusMap() {
    if (services_.remoteFolder.empty()) {
        statusMap_ = std::make_unique<NullSlotStatus>();
        return;
    }
    // A folder another user made first (or a link in its place) must not stop the program.
    if (std::string refused = RemoteControlNote(services_.remoteFolder); !refused.empty()) {
        AddStartNote(refused);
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
    if (slot->SlotNumber() == 0) AddStartNote(kNoFreeSlotNote);
    statusMap_ = std::move(slot);
}

void TGUIForm::StartRemoteControl() {
    remoteHost_ = std::make_unique<RemoteHost>(RemoteHostParts{
        dynamic_cast<RemoteSlotStatus*>(statusMap_.get()), *this, *routedMessages_,
        [this] { return activeChannel_; }, *pageControl1_, *directControlSheet_, *methodSheet_,
        directPage_, *directWidget_, *connectSpeedButton_, *connectControl_, *methodPage_,
        [this] { return CommitMethodEdit(); }, *measurementControl_, [this] { UpdateActions(); }});
    const std::string problem = remoteHost_->Problem();
    if (problem.empty()) return;
    statusMapProblem_ =
        "Can't Create Memory Map in '" + services_.remoteFolder.string() + "': " + problem;
    messages_.ShowMessage(platform::MessageKind::Error, statusMapProblem_);
}
