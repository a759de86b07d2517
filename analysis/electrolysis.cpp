/*
 * Turns one electrolysis line into four lines of report text, or into a warning when the line has
 * no rows.
 */
#include "analysis/electrolysis.h"

#include "graph/z_data.h"
#include "platform/message_sink.h"
#include "platform/number_text.h"

namespace {

std::string Number(long double v) { return platform::FormatFloat("0.000E+00", v); }

}  // namespace

void ElectrolysisReport(const TZtLine& line, std::vector<std::string>& memo,
                        platform::IMessageSink& messages) {
    memo.clear();
    const std::int32_t n = line.Count();
    if (n < 1) {
        messages.ShowMessage(platform::MessageKind::Warning, kElectrolysisNoDataText);
        return;
    }
    // The last interval is taken as pure background. With 10 rows and final charges of 4.8 and 5.0
    // C this gives 10 * 0.2 = 2.0 C and a netto charge of 3.0 C.
    const long double background = n * (line.Get(2, n) - line.Get(2, n - 1));
    // The labels are 16 characters wide so that the numbers line up in the memo.
    memo.push_back("Start current = " + Number(line.Get(3, 1)) + " A");
    memo.push_back("End current   = " + Number(line.Get(3, n)) + " A");
    memo.push_back("Total Charge  = " + Number(line.Get(2, n)) + " C");
    memo.push_back("Netto Charge  = " + Number(line.Get(2, n) - background) + " C");
}
