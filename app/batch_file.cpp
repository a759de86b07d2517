/*
 * Turns a batch set into "path=value" text and back. Writing walks the parameter tree depth first
 * and builds the whole text in memory before the file is touched. Reading first scans the raw text
 * for the stated line count, then loads a fresh set and sorts the lines it could not take: those
 * outside their limits stop the load, the others end up in a warning. Both directions hold a guard
 * on the program-wide technique list, which their work may change.
 */
#include "app/batch_file.h"

#include <optional>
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
    // The items are copied now and put back when the returned guard dies, also when an exception
    // ends the work, so the caller must hold it in a named variable for as long as the list may
    // change.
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
        // Moves the text out, so a writer gives its text once.
        return std::move(text_);
    }

private:
    // Writes one parameter and then, by calling itself, its children in use. Each level adds the
    // parent's name and a dot to the prefix, so a child with the short name B under a parent named
    // A is written as "A.B=" and its value.
    void Write(const std::string& prefix, Tmethodparameter& parameter) {
        const p_parrecord& r = parameter.Working;
        if (r.Name == "Method" && batch_.OnMethodChanged) {
            const std::int32_t group = r.Kind == ParameterKind::Choice ? r.Index : r.IntValue;
            // Checked before the cast to eight bits, where 256 would turn into 0 and select
            // another group.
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

// The file's "Actionlist=" line: its 1-based number, its text and the count it names.
struct StatedLineCount {
    std::int32_t number = 0;
    std::string text;
    std::int64_t count = 0;
};

// None without such a line or when its count is no number (the reader then refuses the line
// itself).
std::optional<StatedLineCount> FindStatedLineCount(std::string_view text) {
    // The first such line with a readable count wins, and the lines before it are counted too, so
    // "Actionlist=12" right after the version line gives number 2 and count 12. The 64-bit count
    // lets a number too large for 32 bits be seen and refused.
    std::optional<StatedLineCount> stated;
    std::int32_t number = 0;
    ForEachLine(text, [&](std::string_view line) {
        ++number;
        const std::size_t equals = line.find('=');
        if (stated || equals == std::string_view::npos) return;
        if (!platform::SameTextIgnoringCase(line.substr(0, equals), kActionListKey)) return;
        std::int64_t count = 0;
        if (platform::TryStrToIntDecimal(line.substr(equals + 1), count))
            stated = StatedLineCount{number, std::string(line), count};
    });
    return stated;
}

std::string OutsideLimitsText(const std::filesystem::path& path,
                              const std::vector<UnreadLine>& lines) {
    std::string text = path.string() + " holds counts outside their limits:";
    for (const UnreadLine& line : lines)
        text += " line " + platform::IntToStr(line.number) + " " + line.text + " (limits " +
                line.limits + ");";
    return text + " correct the file and load it again";
}

// Lines listed by name in the warning; the rest are only counted.
constexpr std::size_t kListedUnreadLines = 10;

std::string_view FaultText(LineFault fault) {
    switch (fault) {
        case LineFault::NoParameter:
            return "not a setting the batch has at this place";
        case LineFault::BadValue:
            return "not a value its setting takes";
        case LineFault::UnknownItem:
            return "not one of its setting's choices";
        case LineFault::OutOfBounds:
            return "outside its limits";
    }
    return {};
}

std::string UnreadWarning(const std::filesystem::path& path, const std::vector<UnreadLine>& lines) {
    if (lines.empty()) return {};
    const bool one = lines.size() == 1;
    std::string text = platform::IntToStr(static_cast<std::int64_t>(lines.size())) +
                       (one ? " line of " : " lines of ") + path.string() +
                       (one ? " was" : " were") + " not read; check the batch before you run it.";
    // With 12 unread lines the first ten are listed, followed by "and 2 more".
    for (std::size_t i = 0; i < lines.size() && i < kListedUnreadLines; ++i)
        text += "\nline " + platform::IntToStr(lines[i].number) + " " + lines[i].text + ": " +
                std::string(FaultText(lines[i].fault));
    if (lines.size() > kListedUnreadLines)
        text += "\nand " +
                platform::IntToStr(static_cast<std::int64_t>(lines.size() - kListedUnreadLines)) +
                " more";
    return text;
}

}  // namespace

void WriteBatchFile(Tbatchset& batch, const std::filesystem::path& path) {
    std::string text;
    {
        // The inner block puts the technique list back before the file is written.
        const auto keep = KeepTechniqueList();
        text = BatchWriter(batch).Text();
    }
    platform::WriteFileAtomically(path, text);
}

BatchFileRead ReadBatchFile(const std::filesystem::path& path,
                            const std::function<std::unique_ptr<Tbatchset>()>& makeSet) {
    // A count beyond the limits is refused here, before makeSet is called, so no set is built for
    // it.
    if (const std::optional<StatedLineCount> stated = FindStatedLineCount(ReadFileText(path))) {
        if (stated->count > kMaxBatchLines)
            throw BatchError(path.string() + " holds " + platform::IntToStr(stated->count) +
                             " lines. " + BatchLineLimitText());
        if (stated->count < 0)
            throw BatchError(
                OutsideLimitsText(path, {{stated->number, stated->text, LineFault::OutOfBounds,
                                          "0.." + platform::IntToStr(kMaxBatchLines)}}));
    }
    // Held until the return, so it spans the load and the refresh of the lines.
    const auto keep = KeepTechniqueList();
    BatchFileRead read;
    read.batch = makeSet();
    read.batch->LoadFromFile(path, true);
    std::vector<UnreadLine> outside;
    // One line outside its limits discards the whole set; the other faults only reach the warning.
    for (const UnreadLine& line : read.batch->UnreadLineList)
        if (line.fault == LineFault::OutOfBounds) outside.push_back(line);
    if (!outside.empty()) throw BatchError(OutsideLimitsText(path, outside));
    read.unreadLines = read.batch->UnreadLines;
    read.warning = UnreadWarning(path, read.batch->UnreadLineList);
    if (!read.batch->MethodFolder().empty())
        read.batch->SetMethodFolder(read.batch->MethodFolder());
    RefreshAllLines(*read.batch);
    return read;
}
