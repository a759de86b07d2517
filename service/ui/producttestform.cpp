/*
 * Runs the numbered production test groups and adds three menu entries to the frame it derives
 * from. ExecuteGroup and ExecuteAllGroups check whether a group is skipped for the model and the
 * Skip HiCurrents setting, then RunGroup hands its procedure a freshly built ProductionRun. That
 * object carries the channel, the record's test set and this window itself. The settling time is
 * kept in the shared direct control timings, not in the window.
 */
#include "service/ui/producttestform.h"

#include <QAction>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>

#include "channel/torvane0.h"
#include "instrument/protocol_codes.h"
#include "instrument/qvb_bdirect.h"
#include "instrument/qvb_direct.h"
#include "service/production_procedures.h"
#include "service/service_host.h"
#include "service/test_record_port.h"

namespace {

TTestFrameForm::Setup ProductionSetup() {
    TTestFrameForm::Setup setup;
    setup.title = QStringLiteral("Production testing");
    // The captions stand in the order of the case numbers in RunGroup: PGA first for group 1,
    // DCtest ninth for group 9.
    setup.captions = {
        QStringLiteral("PGA"),      QStringLiteral("Signals"),   QStringLiteral("Peripherals"),
        QStringLiteral("Logdac"),   QStringLiteral("CRhigh"),    QStringLiteral("CRlow"),
        QStringLiteral("CRbistat"), QStringLiteral("ACcal"),     QStringLiteral("DCtest"),
        QStringLiteral("ACtest"),   QStringLiteral("Tracetest"), QStringLiteral("General")};
    setup.stabTimeCaption = QStringLiteral("Apply extra stab time");
    setup.fileFilter = QStringLiteral("Kelvo test file (*.ktf)");
    return setup;
}

}  // namespace

Tproducttestform::Tproducttestform(IServiceHost& host, ITestRecord& record, ToolHooks hooks,
                                   QWidget* parent)
    : TTestFrameForm(host, record, ProductionSetup(), parent), hooks_(std::move(hooks)) {
    skipHiCurrents_ = ToolsMenu()->addAction(QStringLiteral("Skip HiCurrents"));
    skipHiCurrents_->setCheckable(true);
    // Relies on the base constructor having put a QMenuBar into the layout; the two tools become
    // direct entries of that bar.
    auto* menus = qobject_cast<QMenuBar*>(layout()->menuBar());
    quickTest_ = menus->addAction(QStringLiteral("QuickTest"));
    manualTest_ = menus->addAction(QStringLiteral("ManualTest"));
    connect(quickTest_, &QAction::triggered, this, [this] {
        Guarded([this] {
            if (hooks_.quickTest) hooks_.quickTest();
        });
    });
    connect(manualTest_, &QAction::triggered, this, [this] {
        Guarded([this] {
            // The cell is switched off before the manual test opens, and also when no hook is set.
            channel_.InstrumentControl().SetCellConfig(Tinstrumentcontrol::kCellOff);
            if (hooks_.manualTest) hooks_.manualTest();
        });
    });
    // Must follow the creation of skipHiCurrents_, which SkipHiCurrents() dereferences. The new
    // action is still unchecked, so the adjustment gets false.
    AdjustForModel(record_.TestSet(), model_, SkipHiCurrents());
    FinishOpening();
}

bool Tproducttestform::SkipHiCurrents() const { return skipHiCurrents_->isChecked(); }

// Applies no skip rule itself, so a direct call runs a group that ExecuteGroup would leave out.
// Numbers outside 1 to 12 do nothing.
void Tproducttestform::RunGroup(std::int32_t group) {
    ProductionRun run{channel_, host_.Clock(), record_.TestSet(), *this, model_, host_};
    switch (group) {
        case 1:
            RunPgaTest(run);
            break;
        case 2:
            RunSignalsTest(run);
            break;
        case 3:
            RunPeripheralsTest(run);
            break;
        case 4:
            RunLogdacTest(run);
            break;
        case 5:
            RunCrHighTest(run);
            break;
        case 6:
            RunCrLowTest(run);
            break;
        case 7:
            RunCrBistatTest(run);
            break;
        case 8:
            RunAcCalibrationTest(run);
            if (Aborted())
                AddRunNote(QStringLiteral(
                    "AC calibration aborted: the calibration constants are as they were before "
                    "the test"));
            break;
        case 9:
            RunDcTest(run);
            break;
        case 10:
            RunAcTest(run);
            break;
        case 11:
            RunTraceTest(run);
            break;
        case 12:
            RunScanTest(run);
            break;
        default:
            break;
    }
}

void Tproducttestform::ExecuteGroup(std::int32_t group) {
    if (!ProductionGroupSkipped(group, model_, SkipHiCurrents())) RunGroup(group);
}

void Tproducttestform::ExecuteAllGroups() {
    // The leading :: picks the free function that lists the groups for the model; the member of
    // the same name would hide it. A skipped group is still selected, and an abort is acted on
    // only between groups here.
    for (std::int32_t group : ::ExecuteAllGroups(model_)) {
        SelectGroupWhileBusy(group);
        if (!ProductionGroupSkipped(group, model_, SkipHiCurrents())) RunGroup(group);
        ProcessMessages();
        if (Aborted()) break;
    }
}

std::vector<std::string> Tproducttestform::ReportLines() {
    return ProductionReport(record_.ReportHeader(), record_.TestSet());
}

std::uint16_t Tproducttestform::StabTime() const { return DirectControlTimings().AdcSettleTime; }

// Writes the same field that StabTime reads, so other users of these timings get the new value
// too.
void Tproducttestform::SetStabTime(std::uint16_t ms) { DirectControlTimings().AdcSettleTime = ms; }

void Tproducttestform::DisconnectLoads() {
    TTestFrameForm::DisconnectLoads();
    (void)channel_.DirectControl().SendItestCode(itest_sequence::kReleaseLoads, 0);
}
