#pragma once

#include <QString>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/graph_setup.h"

class QPlainTextEdit;
class QWidget;
class TKedit;
class TZtGraph;
namespace platform {
class IMessageSink;
}

// What the analysis windows of this folder share: their graphs take an analysis's graph
// description, their memos show and copy report lines, and their number fields are made and
// checked alike. GUI thread only.

// Titles, units and transforms of the three axes, the title, the style and the twin-axis flag
// (two y axes in one pane) into the graph; the graph is not redrawn.
void ApplyGraphSetup(TZtGraph& graph, const GraphSetup& setup);

// The memo shows the lines, one per line.
void ShowMemoLines(QPlainTextEdit& memo, const std::vector<std::string>& lines);
// The memo's whole text selected and copied to the clipboard.
void CopyMemo(QPlainTextEdit& memo);

struct NumberFieldSpec {
    long double initial;
    long double min;
    long double max;
    const char* format;
};
// A number field showing spec.initial, owned by parent.
TKedit* MakeNumberField(QWidget* parent, const char* name, const NumberFieldSpec& spec);

// Takes over what the field shows. When it is not a number within the field's limits, the
// user is told which field (caption) and what it accepts, and false is returned: the caller
// then leaves everything as it was.
bool TakeFieldValue(TKedit& field, std::string_view caption, platform::IMessageSink& messages);

struct NamedField {
    TKedit* field;
    const char* caption;
};
// TakeFieldValue for each field in turn, stopping at the first bad one.
bool TakeFieldValues(std::initializer_list<NamedField> fields, platform::IMessageSink& messages);

// What a graph shows now: titles, units and transforms, title, style and twin axes.
GraphSetup GraphSetupOf(TZtGraph& graph);
