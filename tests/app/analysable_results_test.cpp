#include "app/analysable_results.h"

#include <gmock/gmock.h>

#include <cstdint>
#include <string>

#include "data/kxresultfiles_result.h"
#include "data/kxresultlist.h"
#include "instrument/method_set_values.h"
#include "platform/message_sink.h"
#include "tests/app/app_test_support.h"

namespace {

// Each window reads the techniques whose records hold what it analyses; the menu offers it for
// whole groups, or always.
TEST(AnalysableResults, AWindowRefusesTheTechniquesItCannotRead) {
    struct Case {
        ToolWindow window;
        std::int32_t group;
        std::int32_t technique;
        bool refused;
    };
    const Case cases[] = {
        {ToolWindow::CorrosionRate, 0, 0, false},  // linear sweep
        {ToolWindow::CorrosionRate, 0, 3, false},  // galvanostatic sweep
        {ToolWindow::CorrosionRate, 5, 0, true},   // Eoc monitor: potential against time
        {ToolWindow::CorrosionRate, 5, 1, false},  // Polarization Resistance
        {ToolWindow::CorrosionRate, 5, 2, false},  // Tafel Plot
        {ToolWindow::CorrosionRate, 5, 4, false},  // Cyclic Polarization
        {ToolWindow::CorrosionRate, 5, 5, true},   // Galvanic Corrosion: against time
        {ToolWindow::CorrosionRate, 5, 6, true},   // Corrosion Rate Monitor: Rp against time
        {ToolWindow::CorrosionRate, 2, 0, true},
        {ToolWindow::EquivalentCircuit, 4, 0, false},
        {ToolWindow::EquivalentCircuit, 4, 3, false},
        {ToolWindow::EquivalentCircuit, 1, 0, true},  // cyclic voltammetry
        {ToolWindow::EquivalentCircuit, 2, 0, true},  // chronoamperometry
        {ToolWindow::EquivalentCircuit, -1, -1, true},
        {ToolWindow::PeakSearch, 2, 0, false},  // not a window these rules cover
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << static_cast<int>(c.window) << " " << c.group << " " << c.technique);
        EXPECT_EQ(RefusedResultText(c.window, c.group, c.technique).empty(), !c.refused);
    }
    EXPECT_EQ(RefusedResultText(ToolWindow::CorrosionRate, 5, 6),
              "Corrosion rate analyses a sweep of current against potential and cannot read the "
              "current result (Corrosion Rate Monitor, Corrosion): choose a linear sweep, "
              "Polarization Resistance, Tafel Plot, Potentiodynamic or Cyclic Polarization result");
    EXPECT_EQ(RefusedResultText(ToolWindow::EquivalentCircuit, 2, 0),
              "Equivalent circuit analyses an impedance spectrum and cannot read the current "
              "result (ChronoAmperometry, Transients): choose an impedance result");
    EXPECT_EQ(RefusedResultText(ToolWindow::EquivalentCircuit, 9, 0),
              "Equivalent circuit analyses an impedance spectrum and cannot read the current "
              "result (unknown technique): choose an impedance result");
}

using AnalysableResultsOnAChannel = app_test::ChannelFixture;

// The result's own method says what it is; a result without points is left to the window.
TEST_F(AnalysableResultsOnAChannel, TheWarningGoesOnlyForAResultWithPointsOfAnotherTechnique) {
    TD_result& result = results_->GetResult(1);
    result.MethodSet.Param(method_set_values::kMethodPosition).Working.Index = 2;
    result.MethodSet.Param(method_set_values::kTechniquePosition).Working.Index = 0;
    platform::RecordingMessageSink sink;
    EXPECT_FALSE(TellIfUnanalysable(ToolWindow::EquivalentCircuit, result, sink));
    EXPECT_TRUE(sink.Messages().empty());
    result.Append(0.1L, 1e-6L, 0.2L);
    EXPECT_TRUE(TellIfUnanalysable(ToolWindow::EquivalentCircuit, result, sink));
    ASSERT_EQ(sink.Messages().size(), 1u);
    EXPECT_EQ(sink.Messages()[0].kind, platform::MessageKind::Warning);
    EXPECT_EQ(sink.Messages()[0].text, RefusedResultText(ToolWindow::EquivalentCircuit, 2, 0));
    result.MethodSet.Param(method_set_values::kMethodPosition).Working.Index = 4;
    EXPECT_FALSE(TellIfUnanalysable(ToolWindow::EquivalentCircuit, result, sink));
    EXPECT_EQ(sink.Messages().size(), 1u);
}

}  // namespace
