#pragma once

#include <gmock/gmock.h>

#include <QApplication>
#include <QClipboard>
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
    if (text.isEmpty()) return lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) lines.push_back(line.toStdString());
    return lines;
}

inline std::string ClipboardText() { return QApplication::clipboard()->text().toStdString(); }

}  // namespace analysis_ui_test
