/*
 * Supplies the verification side of the shared test window: its captions, the procedure behind
 * each group, the report and the stabilisation time. A group number is first turned into a
 * procedure, which may not exist, and RunProcedure then runs it with the window itself as the
 * receiver.
 */
#include "service/ui/sticktestform.h"

#include <QStatusBar>
#include <QToolButton>

#include "channel/torvane0.h"
#include "instrument/envoptionfile.h"
#include "instrument/qvb_bdirect.h"
#include "service/service_host.h"
#include "service/service_values.h"
#include "service/test_record_port.h"
#include "service/verification_procedures.h"

namespace {

constexpr std::int32_t kBiStatGroup = 4;
constexpr std::int32_t kSignalsGroup = 5;
constexpr std::uint8_t kCellOffWithDummy = 129;

TTestFrameForm::Setup VerificationSetup() {
    TTestFrameForm::Setup setup;
    setup.title = QStringLiteral("Verification test");
    setup.captions = {QStringLiteral("Eapplied"), QStringLiteral("Estat"), QStringLiteral("IStat"),
                      QStringLiteral("BiStat"), QStringLiteral("Signals")};
    setup.stabTimeCaption = QStringLiteral("Set stab time");
    setup.fileFilter = QStringLiteral("Kelvo test file (*.ksf)");
    setup.verification = true;
    return setup;
}

}  // namespace

Tsticktestform::Tsticktestform(IServiceHost& host, ITestRecord& record, QWidget* parent)
    : TTestFrameForm(host, record, VerificationSetup(), parent) {
    // Comes before FinishOpening, which puts group 1 of this same test set on screen.
    MarkApplicableItems(record_.TestSet(), channel_.Record());
    GroupButton(kBiStatGroup)->setVisible(false);
    FinishOpening();
}

void Tsticktestform::RunProcedure(std::int32_t group) {
    VerificationRun run{channel_, host_.Clock(), record_.TestSet(), *this};
    RunVerificationProcedure(run, group);
    if (group == kSignalsGroup)
        StatusBar()->showMessage(QStringLiteral(
            "Signals test done: the cell is left on at -3.2 V (range 1mA); switch it off with "
            "Tools > Disconnect all loads"));
}

void Tsticktestform::ExecuteGroup(std::int32_t group) {
    // Sent before the procedure is looked up, so a group that has none still leaves the cell in
    // this configuration.
    channel_.InstrumentControl().SetCellConfig(kCellOffWithDummy);
    if (auto procedure = VerificationExecuteProcedure(group)) RunProcedure(*procedure);
}

void Tsticktestform::ExecuteAllGroups() {
    // The leading :: is needed: the plain name would find this method, which takes no argument.
    for (std::int32_t group : ::ExecuteAllGroups(model_)) {
        SelectGroupWhileBusy(group);
        if (auto procedure = VerificationExecuteAllProcedure(group, model_))
            RunProcedure(*procedure);
        // Pending messages go first, so that a waiting click on Abort can still keep the next
        // group from starting.
        ProcessMessages();
        if (Aborted()) break;
    }
}

std::vector<std::string> Tsticktestform::ReportLines() {
    std::vector<std::string> lines =
        VerificationReport(record_.ReportHeader(), channel_.Record().Flags(), record_.TestSet());
    // The BiStat button is hidden but the group can still be shown; CreateReport brings its own
    // page back to the front afterwards.
    SelectGroupWhileBusy(kBiStatGroup);
    return lines;
}

std::uint16_t Tsticktestform::StabTime() const { return ProgramServiceValues().StabilisationTime; }

void Tsticktestform::SetStabTime(std::uint16_t ms) {
    ProgramServiceValues().StabilisationTime = ms;
}
