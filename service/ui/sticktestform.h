#pragma once

#include "service/ui/test_frame_form.h"

// The "Verification test" window: the instrument checked against its internal loads in
// groups 1 to 5 (Eapplied, Estat, IStat, BiStat, Signals); groups 6 to 12 show the
// production groups the verification record carries. Made by the main window's action for
// each use; works on the host's active channel and on a verification record it does not own.
// GUI thread only.
class Tsticktestform : public TTestFrameForm {
    Q_OBJECT

public:
    Tsticktestform(IServiceHost& host, ITestRecord& record, QWidget* parent = nullptr);

protected:
    void ExecuteGroup(std::int32_t group) override;
    void ExecuteAllGroups() override;
    std::vector<std::string> ReportLines() override;
    std::uint16_t StabTime() const override;
    void SetStabTime(std::uint16_t ms) override;

private:
    void RunProcedure(std::int32_t group);
};
