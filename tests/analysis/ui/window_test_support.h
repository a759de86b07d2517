/*
 * Supplies what tests of the analysis windows share: a fixture that installs the parameter-set
 * factories before the test body, so that scratch results can be built there, and helpers that
 * read a memo or the clipboard as std::string and click on widgets. The clipboard and click
 * helpers go through QApplication, so an application object must exist before they are called.
 */
#pragma once

#include <gmock/gmock.h>

#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <memory>
#include <string>
#include <vector>

#include "data/kxresultfiles_result.h"
#include "parameters/g_database.h"
#include "parameters/g_parametersets.h"
#include "platform/message_sink.h"
#include "tests/parameters/parameter_test_support.h"

namespace analysis_ui_test {

// Results need the parameter-set factories; each test starts and ends with them reset.
class WindowTest : public parameter_test::ProgramStateTest {
protected:
    void SetUp() override { InstallParameterSetFactories(ProgramParameterFramework()); }

    // A scratch result with one row per index.
    std::unique_ptr<TD_result> Result(const std::vector<long double>& x,
                                      const std::vector<long double>& y,
                                      const std::vector<long double>& z = {}) {
        auto result = std::make_unique<TD_result>();
        // x sets the number of rows: y must be at least as long, and z either empty, which stores
        // 0, or at least as long too.
        for (std::size_t k = 0; k < x.size(); ++k)
            result->Append(x[k], y[k], z.empty() ? 0.0L : z[k]);
        result->OptionSet.RebuildIndex();
        return result;
    }

    platform::RecordingMessageSink messages;
};

inline std::vector<std::string> MemoLines(const QPlainTextEdit& memo) {
    std::vector<std::string> lines;
    const QString text = memo.toPlainText();
    // Splitting an empty string gives one empty piece, so without this an empty memo would count
    // as one line.
    if (text.isEmpty()) return lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) lines.push_back(line.toStdString());
    return lines;
}

inline std::string ClipboardText() { return QApplication::clipboard()->text().toStdString(); }

// A left click as the window system delivers it: press, then release.
inline void Click(QWidget* widget, QPoint at) {
    // ASSERT_NE returns from this function only; the calling test runs on after the failure.
    ASSERT_NE(widget, nullptr);
    const QPointF local(at);
    const QPointF global(widget->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // By Qt's convention the buttons still held at a release no longer include the one released.
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

inline void Click(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    Click(widget, widget->rect().center());
}

}  // namespace analysis_ui_test
