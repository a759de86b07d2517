#pragma once

#include <functional>

#include "service/ui/test_frame_form.h"

class QAction;

// The "Production testing" window: the twelve production groups of an instrument on the ITEST
// board, with the model adjustment at opening, "Skip HiCurrents" and the quick and manual
// tests. Made by the main window's action for each use; works on the host's active channel
// and on a production record it does not own. GUI thread only.
class Tproducttestform : public TTestFrameForm {
    Q_OBJECT

public:
    // The quick and manual test windows, opened through the main window; unset hooks do
    // nothing.
    struct ToolHooks {
        std::function<void()> quickTest;
        std::function<void()> manualTest;
    };

    Tproducttestform(IServiceHost& host, ITestRecord& record, ToolHooks hooks,
                     QWidget* parent = nullptr);

    QAction* SkipHiCurrentsAction() const { return skipHiCurrents_; }
    QAction* QuickTestAction() const { return quickTest_; }
    QAction* ManualTestAction() const { return manualTest_; }

    // The procedure of group g on the active channel (nothing for groups not built here).
    void RunGroup(std::int32_t group);

protected:
    void ExecuteGroup(std::int32_t group) override;
    void ExecuteAllGroups() override;
    std::vector<std::string> ReportLines() override;
    std::uint16_t StabTime() const override;
    void SetStabTime(std::uint16_t ms) override;
    void DisconnectLoads() override;

private:
    bool SkipHiCurrents() const;

    ToolHooks hooks_;
    // Owned by the window through Qt's parent chain.
    QAction* skipHiCurrents_ = nullptr;
    QAction* quickTest_ = nullptr;
    QAction* manualTest_ = nullptr;
};
