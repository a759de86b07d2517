#include "app/batch_file.h"

#include <string>
#include <string_view>
#include <vector>

#include "app/batch_set.h"
#include "parameters/choice_lists.h"
#include "parameters/method_text.h"
#include "platform/ascii_text.h"
#include "platform/errors.h"
#include "platform/number_text.h"
#include "platform/scope_exit.h"
#include "platform/text_encoding.h"

namespace {

constexpr int kTechniqueList = 1;
constexpr char kVersionLine[] = "vs=1";
constexpr std::string_view kActionListKey = "Actionlist";

// Writing "Method" moves the program-wide technique list to that method's group; the active
// method's own technique must read the same once the batch is written or read.
auto KeepTechniqueList() {
    ChoiceList& list = ProgramChoiceLists().List(kTechniqueList);
    return platform::ScopeExit(
        [&list, items = list.Items()]() mutable { list.SetItems(std::move(items)); });
}

class BatchWriter {
public:
    explicit BatchWriter(Tbatchset& batch) : batch_(batch) {}

    std::string Text() {
        batch_.RebuildIndex();
        AppendLine(text_, kVersionLine);
        for (std::int32_t i = 1; i <= batch_.Count(); ++i) {
            Tmethodparameter& parameter = batch_.Param(i);
            if (parameter.Working.InUse) Write("", parameter);
        }
        return std::move(text_);
    }

private:
    void Write(const std::string& prefix, Tmethodparameter& parameter) {
        const p_parrecord& r = parameter.Working;
        if (r.Name == "Method" && batch_.OnMethodChanged) {
            const std::int32_t group = r.Kind == ParameterKind::Choice ? r.Index : r.IntValue;
            if (group < 0 || group > 255) throw platform::RangeError();
            batch_.OnMethodChanged(static_cast<std::uint8_t>(group));
        }
        AppendLine(text_, prefix + parameter.ShortName() + "=" + parameter.GetValueText());
        if (!parameter.ChildSet) return;
        if (r.Kind == ParameterKind::Boolean && !r.Flag) return;
        const std::string childPrefix = prefix + r.Name + ".";
        Tmethodparameters& children = *parameter.ChildSet;
        for (std::int32_t i = 1; i <= children.Count(); ++i) {
            Tmethodparameter& child = children.Param(i);
            if (child.Working.InUse) Write(childPrefix, child);
        }
    }

    Tbatchset& batch_;
    std::string text_;
};

// The line count the file's "Actionlist=" line names; 0 without one or when it is no number
// (the reader then refuses the line itself).
std::int64_t StatedLineCount(std::string_view text) {
    std::int64_t count = 0;
    ForEachLine(text, [&count](std::string_view line) {
        const std::size_t equals = line.find('=');
        if (count != 0 || equals == std::string_view::npos) return;
        if (!platform::SameTextIgnoringCase(line.substr(0, equals), kActionListKey)) return;
        std::int64_t value = 0;
        if (platform::TryStrToIntDecimal(line.substr(equals + 1), value)) count = value;
    });
    return count;
}

}  // namespace

void WriteBatchFile(Tbatchset& batch, const std::filesystem::path& path) {
    std::string text;
    {
        const auto keep = KeepTechniqueList();
        text = BatchWriter(batch).Text();
    }
    platform::WriteFileAtomically(path, text);
}

BatchFileRead ReadBatchFile(const std::filesystem::path& path,
                            const std::function<std::unique_ptr<Tbatchset>()>& makeSet) {
    const std::int64_t lines = StatedLineCount(ReadFileText(path));
    if (lines > kMaxBatchLines)
        throw BatchError(path.string() + " holds " + platform::IntToStr(lines) + " lines. " +
                         BatchLineLimitText());
    const auto keep = KeepTechniqueList();
    BatchFileRead read;
    read.batch = makeSet();
    read.batch->LoadFromFile(path);
    read.unreadLines = read.batch->UnreadLines;
    if (!read.batch->MethodFolder().empty())
        read.batch->SetMethodFolder(read.batch->MethodFolder());
    RefreshAllLines(*read.batch);
    return read;
}
