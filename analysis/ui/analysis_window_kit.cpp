/*
 * Carries a GraphSetup into a graph's attributes and reads one back, fills and copies memos, and
 * builds and checks number fields. ApplyGraphSetup and GraphSetupOf are counterparts: both take
 * graph style 3 as the mark of twin axes, so that number has to change in both together. No state
 * is kept here; the functions work on the graph, memo or field handed in, and a rejected field is
 * reported through the message sink.
 */
#include "analysis/ui/analysis_window_kit.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>

#include "graph/ui/form_helpers.h"
#include "graph/ui/z_man.h"
#include "parameters/ui/tkedit.h"
#include "platform/message_sink.h"

namespace {

void ApplyAxis(Taxisparameters& axis, std::string& label, const AxisSetup& setup) {
    SetTitledAxis(axis, label, setup.title, setup.unit);
    axis.transform = setup.transform;
}

}  // namespace

void ApplyGraphSetup(TZtGraph& graph, const GraphSetup& setup) {
    TZtAattributes& attributes = graph.Graphattributes();
    Tlegend& legend = attributes.mlegends;
    Taxisoutlook& axes = attributes.maxisoutlook;
    legend.TitleLabel = setup.title;
    ApplyAxis(axes.Xaxis, legend.XaxisLabel, setup.x);
    ApplyAxis(axes.Yaxis, legend.YaxisLabel, setup.y);
    ApplyAxis(axes.Zaxis, legend.ZaxisLabel, setup.z);
    // Twin axes are graph style 3 in one pane; a 2-D setup without them keeps its own style.
    legend.Graphstyle1 = setup.twinAxes ? 3 : setup.style;
    // Cleared on each call, so a graph that showed two panes before returns to one.
    graph.DualPanes = false;
}

void ShowMemoLines(QPlainTextEdit& memo, const std::vector<std::string>& lines) {
    QStringList texts;
    for (const std::string& line : lines) texts << ToQString(line);
    memo.setPlainText(texts.join(QLatin1Char('\n')));
}

// The text comes from the whole document, not from the selection, which only shows the user what
// was taken.
void CopyMemo(QPlainTextEdit& memo) {
    memo.selectAll();
    QApplication::clipboard()->setText(memo.toPlainText());
}

TKedit* MakeNumberField(QWidget* parent, const char* name, const NumberFieldSpec& spec) {
    auto* field = new TKedit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->min_value = spec.min;
    field->max_value = spec.max;
    field->valueFormat = spec.format;
    field->Setvalue(spec.initial);
    return field;
}

bool TakeFieldValue(TKedit& field, std::string_view caption, platform::IMessageSink& messages) {
    if (field.CheckText(field.text().toStdString())) return true;
    messages.ShowMessage(
        platform::MessageKind::Error,
        std::string(caption) + " " + field.Message() + " (correct the field and try again)");
    return false;
}

// With a bad second field of three, the first has already been through CheckText, the third is not
// looked at, and one message appears.
bool TakeFieldValues(std::initializer_list<NamedField> fields, platform::IMessageSink& messages) {
    for (const NamedField& f : fields)
        if (!TakeFieldValue(*f.field, f.caption, messages)) return false;
    return true;
}

GraphSetup GraphSetupOf(TZtGraph& graph) {
    const TZtAattributes& attributes = graph.Graphattributes();
    const Tlegend& legend = attributes.mlegends;
    const Taxisoutlook& axes = attributes.maxisoutlook;
    GraphSetup setup;
    setup.title = legend.TitleLabel;
    setup.x = {legend.XaxisLabel, axes.Xaxis.UnitText, axes.Xaxis.transform};
    setup.y = {legend.YaxisLabel, axes.Yaxis.UnitText, axes.Yaxis.transform};
    setup.z = {legend.ZaxisLabel, axes.Zaxis.UnitText, axes.Zaxis.transform};
    setup.twinAxes = legend.Graphstyle1 == 3;
    // Style 3 is reported as twinAxes with style 0, and ApplyGraphSetup turns that back into 3; a
    // style of 1 passes through unchanged.
    setup.style = setup.twinAxes ? 0 : legend.Graphstyle1;
    return setup;
}
