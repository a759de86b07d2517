#include "parameters/g_database.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "parameters/method_text.h"
#include "platform/ascii_text.h"
#include "platform/errors.h"
#include "platform/message_sink.h"
#include "platform/number_text.h"
#include "platform/text_encoding.h"

namespace {

constexpr std::size_t kShortNameCharacters = 40;

// Strict float text into a double; false for anything else, including magnitudes a double
// cannot hold.
bool ParseFloat(std::string_view text, double& out) { return platform::TryStrToDouble(text, out); }

// An optional sign and decimal digits, nothing else, within 64 bits.
bool ParseInteger(std::string_view text, std::int64_t& out) {
    return platform::TryStrToIntDecimal(text, out);
}

std::string FormatDisplayNumber(const p_parrecord& record, double value) {
    return platform::FormatFloat(record.Format, PrefixedFromValue(value, record.Prefix));
}

// Choice text: empty without selection or items; the last item for an index past the end.
std::string ChoiceText(const p_parrecord& record) {
    if (record.Index < 0 || record.List == nullptr || record.List->Count() == 0) return {};
    const int index = record.Index < record.List->Count() ? record.Index : record.List->Count() - 1;
    return record.List->Item(index);
}

int ChoicePosition(const p_parrecord& record, std::string_view text) {
    return record.List == nullptr ? -1 : record.List->IndexOf(text);
}

std::string CellName(const Tparameterlist& templ, std::int32_t column, std::int32_t row) {
    return templ.Items(column)->Working.Name + "[" + platform::IntToStr(row) + "]";
}

std::unique_ptr<Tmethodparameters> MakeChildFor(const p_parrecord& record) {
    const ParameterFramework& framework = ProgramParameterFramework();
    if (record.ChildSetType == kDynamicListSetType) {
        std::unique_ptr<Tdynamiclistparameters> list = framework.MakeDynamicList(record.ListType);
        list->SetCount(record.Rows);
        return list;
    }
    return framework.MakeChildSet(record.ChildSetType);
}

// The dynamic list a list-count parameter owns, or null.
Tdynamiclistparameters* ChildList(const Tmethodparameter& parameter) {
    if (parameter.Working.ChildSetType != kDynamicListSetType) return nullptr;
    return dynamic_cast<Tdynamiclistparameters*>(parameter.ChildSet.get());
}

// The parameter and everything below it back to their defaults, depth first, in place: a
// dynamic list below goes back to its default row count (cut rows become spares). Nothing is
// freed, so whatever a path index above still points at stays alive. Each keeps its name: a
// list's cells are named after their row ("E[1]"), their defaults after the column.
void ResetTreeToDefault(Tmethodparameter& parameter) {
    std::string name = std::move(parameter.Working.Name);
    parameter.ResetToDefault();
    parameter.Working.Name = std::move(name);
    if (Tdynamiclistparameters* list = ChildList(parameter)) list->SetCount(parameter.Working.Rows);
    if (!parameter.ChildSet) return;
    Tmethodparameters& child = *parameter.ChildSet;
    for (std::int32_t i = 1; i <= child.Count(); ++i) ResetTreeToDefault(child.Param(i));
}

// Parameters in the tree of a set: its counted parameters and everything below them.
std::int64_t TreeSize(const Tmethodparameters& set) {
    std::int64_t size = 0;
    for (std::int32_t i = 1; i <= set.Count(); ++i) {
        const Tmethodparameter& parameter = *set.Parameters.Items(i);
        size += 1;
        if (parameter.ChildSet) size += TreeSize(*parameter.ChildSet);
    }
    return size;
}

// Parameters that growing list to rows would create, child sets included; 0 for a cut.
std::int64_t CreatedByRows(const Tdynamiclistparameters& list, std::int64_t rows) {
    const std::int64_t added = rows - list.RowCount();
    return added > 0 ? added * list.RowParameterCount() : 0;
}

// The first kShortNameCharacters characters of name, which form its paths.
std::string_view ShortNameOf(std::string_view name) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // Count UTF-8 lead bytes, so a character is never cut in half.
        if ((static_cast<unsigned char>(name[i]) & 0xC0) != 0x80) {
            if (characters == kShortNameCharacters) return name.substr(0, i);
            ++characters;
        }
    }
    return name;
}

// The walks below build the paths of a tree in one buffer: a parameter's path is the buffer
// with its short name appended, its children's prefix the buffer with its name and "."
// appended, and each step cuts the buffer back to what it found.
void AppendChildPrefix(std::string& path, const Tmethodparameter& parameter) {
    path.append(parameter.Working.Name);
    path.push_back('.');
}

// The 8-bit method-group argument of the method events, or none when the parameter is not a
// choice or its selection does not fit 0..255.
bool MethodGroupOf(const Tmethodparameter& parameter, std::uint8_t& group) {
    if (parameter.Working.Kind != ParameterKind::Choice) return false;
    if (parameter.Working.Index < 0 || parameter.Working.Index > 255) return false;
    group = static_cast<std::uint8_t>(parameter.Working.Index);
    return true;
}

// A mixed-mode level's property set: the level dialog clears the in-use flags of the
// properties its mode does not use, and only these flags below the top level count in files.
bool IsLevelPropertySet(const Tmethodparameter& parameter) {
    return parameter.Working.ChildSetType == kLevelPropertySetType;
}

void WriteParameter(Tmethodparameter& parameter, std::string& path, PathIndexList& lines,
                    bool withFalseBooleanChildren) {
    const std::size_t prefixLength = path.size();
    const std::string_view shortName = ShortNameOf(parameter.Working.Name);
    const std::string value = parameter.GetValueText();
    std::string line;
    line.reserve(prefixLength + shortName.size() + 1 + value.size());
    line.append(path).append(shortName).append("=").append(value);
    lines.push_back({std::move(line), &parameter});
    if (!parameter.ChildSet) return;
    if (!withFalseBooleanChildren && parameter.Working.Kind == ParameterKind::Boolean &&
        !parameter.Working.Flag)
        return;
    AppendChildPrefix(path, parameter);
    Tmethodparameters& child = *parameter.ChildSet;
    const bool skipUnused = IsLevelPropertySet(parameter);
    for (std::int32_t i = 1; i <= child.Count(); ++i) {
        Tmethodparameter& property = child.Param(i);
        if (skipUnused && !property.Working.InUse) continue;
        WriteParameter(property, path, lines, withFalseBooleanChildren);
    }
    path.resize(prefixLength);
}

// Fills an index with the paths of a tree. The entries it replaces keep their strings, so
// that rebuilding the index of a tree of the same shape allocates nothing.
class IndexWriter {
public:
    explicit IndexWriter(PathIndexList& list) : list_(list) {}
    IndexWriter(const IndexWriter&) = delete;
    IndexWriter& operator=(const IndexWriter&) = delete;
    // Drops the entries no parameter took.
    ~IndexWriter() { list_.resize(used_); }

    void Add(Tmethodparameter& parameter) {
        const std::size_t prefixLength = path_.size();
        path_.append(ShortNameOf(parameter.Working.Name));
        Put(parameter);
        path_.resize(prefixLength);
        if (!parameter.ChildSet) return;
        AppendChildPrefix(path_, parameter);
        Tmethodparameters& child = *parameter.ChildSet;
        for (std::int32_t i = 1; i <= child.Count(); ++i) Add(child.Param(i));
        path_.resize(prefixLength);
    }

private:
    void Put(Tmethodparameter& parameter) {
        if (used_ == list_.size()) list_.emplace_back();
        list_[used_].Path.assign(path_);
        list_[used_].Object = &parameter;
        ++used_;
    }

    PathIndexList& list_;
    std::size_t used_ = 0;
    std::string path_;
};

// Text before the first "=" of a line, or false when the line has none.
bool LinePath(std::string_view line, std::string_view& path) {
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return false;
    path = line.substr(0, equals);
    return true;
}

class LineReader {
public:
    LineReader(const PathIndexList& lines, const Tmethodparameters::ReadOptions& options)
        : lines_(lines),
          options_(options),
          cursor_(options.cursor),
          taken_(lines.size(), false),
          budget_(options.maxAddedParameters) {
        if (options_.lookup == LineLookup::ByName) IndexLinesByPath();
    }

    // levelProperty: the properties of a level, which the writer leaves out when unused. A
    // missing line puts the parameter back to its default instead of keeping its value, and
    // whether the line is there says whether it is in use, so that what was read is written
    // again.
    void Read(Tmethodparameter& parameter, bool levelProperty = false) {
        const std::size_t prefixLength = path_.size();
        path_.append(ShortNameOf(parameter.Working.Name));
        const std::int32_t line = Find(path_);
        if (line < 0 && levelProperty) parameter.ResetToDefault();
        if (levelProperty) parameter.Working.InUse = line >= 0;
        if (line >= 0) {
            if (line >= cursor_)
                cursor_ = line;
            else
                ProgramParameterFramework().ShowMessage("fout ...");
            const std::string& text = lines_[static_cast<std::size_t>(line)].Path;
            Take(parameter, line, std::string_view(text).substr(text.find('=') + 1));
            std::uint8_t group = 0;
            if (parameter.Working.Name == "Method" && options_.onMethodRead &&
                MethodGroupOf(parameter, group))
                options_.onMethodRead(group);
        } else if (path_ == "BiStat") {
            parameter.ResetToDefault();
        }
        path_.resize(prefixLength);
        if (Tdynamiclistparameters* list = ChildList(parameter)) {
            // Counts are checked one by one when they are set; this bounds what all the counts
            // of one text build together, nested lists included.
            const std::int64_t created = CreatedByRows(*list, parameter.Working.Rows);
            if (created > budget_)
                parameter.Working.Rows = list->RowCount();
            else
                budget_ -= created;
            list->SetCount(parameter.Working.Rows);
            if (options_.rebuildListIndex) list->RebuildIndex();
        }
        if (parameter.ChildSet) {
            AppendChildPrefix(path_, parameter);
            Tmethodparameters& child = *parameter.ChildSet;
            const bool levelProperties = IsLevelPropertySet(parameter);
            for (std::int32_t i = 1; i <= child.Count(); ++i)
                Read(child.Param(i), levelProperties);
            path_.resize(prefixLength);
        }
    }

    // Non-empty lines after the starting cursor (a skipped first line is not counted) that no
    // parameter took, in source order.
    std::vector<UnreadLine> UnreadLines() const {
        std::vector<UnreadLine> unread;
        for (std::size_t i = static_cast<std::size_t>(options_.cursor + 1); i < lines_.size();
             ++i) {
            if (taken_[i] || lines_[i].Path.empty()) continue;
            UnreadLine entry;
            entry.number = static_cast<std::int32_t>(i) + 1;
            entry.text = lines_[i].Path;
            if (const auto refused = refused_.find(i); refused != refused_.end()) {
                entry.fault = refused->second.fault;
                entry.limits = refused->second.limits;
            }
            unread.push_back(std::move(entry));
        }
        return unread;
    }

private:
    struct Refusal {
        LineFault fault;
        std::string limits;
    };

    // Sets the parameter from value, the text of line; a checked read leaves both alone when
    // the parameter would not take the value as it stands.
    void Take(Tmethodparameter& parameter, std::int32_t line, std::string_view value) {
        const auto index = static_cast<std::size_t>(line);
        if (!options_.checkValues) {
            parameter.SetValueText(value);
            taken_[index] = true;
            return;
        }
        std::optional<Refusal> refusal = CheckValue(parameter.Working, value);
        if (!refusal && !parameter.SetValueText(value)) refusal = Refusal{LineFault::BadValue, {}};
        if (refusal)
            refused_[index] = std::move(*refusal);
        else
            taken_[index] = true;
    }

    // What SetValueText would pass over without a word: an unknown item, an integer beyond its
    // limits (limits of 0..0 are none).
    static std::optional<Refusal> CheckValue(const p_parrecord& record, std::string_view value) {
        if (record.Kind == ParameterKind::Choice && !value.empty() && record.List != nullptr &&
            ChoicePosition(record, value) < 0)
            return Refusal{LineFault::UnknownItem, {}};
        if (record.Kind != ParameterKind::Integer || record.IntMin >= record.IntMax) return {};
        std::int64_t number = 0;
        if (!ParseInteger(value, number)) return Refusal{LineFault::BadValue, {}};
        if (number >= record.IntMin && number <= record.IntMax) return {};
        return Refusal{LineFault::OutOfBounds, platform::IntToStr(record.IntMin) + ".." +
                                                   platform::IntToStr(record.IntMax)};
    }

    std::int32_t Find(std::string_view path) const {
        if (options_.lookup == LineLookup::ByName) {
            Fold(path, key_);
            const auto found = byName_.find(key_);
            return found == byName_.end() ? -1 : found->second;
        }
        const auto count = static_cast<std::int32_t>(lines_.size());
        const std::int32_t line = cursor_ + 1 < count ? cursor_ + 1 : cursor_;
        return line >= 0 && line < count && Matches(line, path) ? line : -1;
    }

    // The first line of every path, so that a read by name costs lines + parameters, not their
    // product. Keys are folded as SameTextIgnoringCase compares.
    void IndexLinesByPath() {
        byName_.reserve(lines_.size());
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            std::string_view path;
            if (!LinePath(lines_[i].Path, path)) continue;
            Fold(path, key_);
            byName_.emplace(key_, static_cast<std::int32_t>(i));
        }
    }

    static void Fold(std::string_view path, std::string& folded) {
        folded.assign(path);
        for (char& c : folded) c = platform::LowerAscii(c);
    }

    bool Matches(std::int32_t line, std::string_view path) const {
        std::string_view linePath;
        return LinePath(lines_[static_cast<std::size_t>(line)].Path, linePath) &&
               platform::SameTextIgnoringCase(linePath, path);
    }

    const PathIndexList& lines_;
    const Tmethodparameters::ReadOptions& options_;
    std::int32_t cursor_;
    std::vector<bool> taken_;
    std::unordered_map<std::size_t, Refusal> refused_;      // line -> why a checked read left it
    std::unordered_map<std::string, std::int32_t> byName_;  // folded path -> first line
    mutable std::string key_;                               // reused, so a look-up allocates once
    std::string path_;                                      // the path of the parameter read
    std::int64_t budget_;                                   // parameters rows may still add
};

// Lines of text without their ends (CR LF, CR or LF); a NUL ends the text.
PathIndexList SplitLines(std::string_view text) {
    PathIndexList lines;
    ForEachLine(text, [&lines](std::string_view line) {
        lines.push_back({std::string(line), nullptr});
    });
    return lines;
}

std::string JoinLines(const PathIndexList& lines) {
    std::string text;
    for (const PathIndexEntry& line : lines) AppendLine(text, line.Path);
    return text;
}

// The file's lines; throws when it cannot be read.
PathIndexList ReadFileLines(const std::filesystem::path& path) {
    return SplitLines(ReadFileText(path));
}

}  // namespace

Tmethodparameter::Tmethodparameter() = default;

Tmethodparameter::~Tmethodparameter() = default;

void Tmethodparameter::Init(const p_parrecord& descriptor) {
    Default = descriptor;
    Line = nullptr;
    LineList = nullptr;
    if (Default.Kind == ParameterKind::Choice && Default.ListId < kChoiceListCount)
        Default.List = ProgramChoiceLists().Find(Default.ListId);
    Working = Default;
    if (Working.HasChildren)
        ChildSet = MakeChildFor(Working);
    else
        ChildSet.reset();
}

void Tmethodparameter::ResetToDefault() { Working = Default; }

std::string Tmethodparameter::ShortName() const { return std::string(ShortNameOf(Working.Name)); }

std::string Tmethodparameter::UnitText() const {
    if (Working.Kind != ParameterKind::Float) return Working.Units;
    return std::string(SiPrefixOf(Working.Prefix).Character) + Working.Units;
}

std::string Tmethodparameter::MinText() const { return FormatDisplayNumber(Working, Working.Min); }

std::string Tmethodparameter::MaxText() const { return FormatDisplayNumber(Working, Working.Max); }

std::string Tmethodparameter::GetValueText() const {
    switch (Working.Kind) {
        case ParameterKind::Float:
            return platform::FloatToStr(Working.Value);
        case ParameterKind::Integer:
            return platform::IntToStr(Working.IntValue);
        case ParameterKind::Boolean:
            return BoolToText(Working.Flag);
        case ParameterKind::String:
            return Working.Text;
        case ParameterKind::Choice:
            return ChoiceText(Working);
        case ParameterKind::ListCount:
            return platform::IntToStr(Working.Rows);
        case ParameterKind::Group:
        case ParameterKind::Curve:
        case ParameterKind::CurveList:
            return {};
    }
    return {};
}

std::string Tmethodparameter::GetDisplayText() const {
    if (Working.Kind == ParameterKind::Float) return FormatDisplayNumber(Working, Working.Value);
    return GetValueText();
}

bool Tmethodparameter::SetValueText(std::string_view text) { return SetFromText(text, false); }

bool Tmethodparameter::SetDisplayText(std::string_view text) { return SetFromText(text, true); }

bool Tmethodparameter::SetFromText(std::string_view text, bool displayForm) {
    auto fail = [this] {
        LastError = "improper input format for " + Working.Name;
        return false;
    };
    switch (Working.Kind) {
        case ParameterKind::Float: {
            double number = 0;
            if (displayForm) {
                long double scaled = 0;
                if (!ParseDisplayNumber(text, Working.Prefix, scaled)) return fail();
                number = static_cast<double>(scaled);
                // A double cannot hold it; an infinity would be written as text no reader takes.
                if (!std::isfinite(number)) return fail();
            } else if (!ParseFloat(text, number)) {
                return fail();
            }
            Working.Value = number;
            return true;
        }
        case ParameterKind::Integer:
        case ParameterKind::ListCount: {
            std::int32_t number = 0;
            if (!ParseInt32(text, number)) return fail();
            if (Working.Kind == ParameterKind::Integer) {
                Working.IntValue = number;
                return true;
            }
            // A damaged file's row count must not abort a read half-way, nor build more than
            // any real method holds: a count the list cannot hold, or whose rows would carry
            // more parameters than the bound, is refused like any other bad text and the rows
            // stay as they are.
            const auto* list = dynamic_cast<const Tdynamiclistparameters*>(ChildSet.get());
            const std::int64_t columns = list != nullptr ? std::max(1, list->ColCount()) : 1;
            if (number < 0 || number * columns > kObjectListItemLimit) return fail();
            if (list != nullptr && number * list->RowParameterCount() > kMaxListCountParameters)
                return fail();
            Working.Rows = number;
            return true;
        }
        case ParameterKind::Boolean:
            Working.Flag = TextToBool(text);
            return true;
        case ParameterKind::String:
            Working.Text = std::string(text);
            return true;
        case ParameterKind::Choice: {
            const int position = ChoicePosition(Working, text);
            if (displayForm)
                Working.Index = position;
            else if (position >= 0)
                Working.Index = position;
            return true;
        }
        case ParameterKind::Group:
        case ParameterKind::Curve:
        case ParameterKind::CurveList:
            return true;
    }
    return true;
}

bool Tmethodparameter::CheckDisplayText(std::string_view text) {
    const std::string& name = Working.Name;
    if (Working.Kind == ParameterKind::Float) {
        long double scaled = 0;
        if (!ParseDisplayNumber(text, Working.Prefix, scaled)) {
            LastError = "Numerical format required for " + name;
            return false;
        }
        const auto v = static_cast<double>(scaled);
        if (v > Working.Max) {
            LastError = name + " must be lower than " + MaxText() + UnitText();
            return false;
        }
        if (v < Working.Min) {
            LastError = name + " must be higher than " + MinText() + UnitText();
            return false;
        }
        return true;
    }
    if (Working.Kind == ParameterKind::Integer) {
        std::int64_t v = 0;
        if (!ParseInteger(text, v)) {
            LastError = "Numerical format required for " + name;
            return false;
        }
        if (v > Working.IntMax) {
            LastError = name + " must be lower than " + platform::IntToStr(Working.IntMax);
            return false;
        }
        if (v < Working.IntMin) {
            LastError = name + " must be higher than " + platform::IntToStr(Working.IntMin);
            return false;
        }
        return true;
    }
    return true;
}

std::unique_ptr<Tmethodparameter> Tparameterlist::NewItem() {
    return std::make_unique<Tmethodparameter>();
}

ParameterFramework::ParameterFramework() { Reset(); }

ParameterFramework::~ParameterFramework() = default;

void ParameterFramework::Reset() {
    MethodChangedHook = nullptr;
    DefaultParameterHook = [](std::string_view path) -> Tmethodparameter& {
        return DefaultParameterByName(path);
    };
    MainMethodTable = {};
    ParameterSetFactory = nullptr;
    DynamicListFactory = nullptr;
    ActiveChannelTranslator = nullptr;
    AccessLevel = 0;
    MessageSink = nullptr;
    defaultParameter_ = std::make_unique<Tmethodparameter>();
}

std::unique_ptr<Tmethodparameters> ParameterFramework::MakeChildSet(std::uint8_t setType) const {
    if (!ParameterSetFactory)
        throw std::logic_error("cannot make the child set of set type " +
                               platform::IntToStr(setType) +
                               ": no parameter-set factory is installed (call "
                               "InstallParameterSetFactories before making parameter sets)");
    return ParameterSetFactory(setType);
}

std::unique_ptr<Tdynamiclistparameters> ParameterFramework::MakeDynamicList(
    std::uint8_t listType) const {
    if (!DynamicListFactory)
        throw std::logic_error("cannot make the dynamic list of list type " +
                               platform::IntToStr(listType) +
                               ": no dynamic-list factory is installed (call "
                               "InstallParameterSetFactories before making parameter sets)");
    std::unique_ptr<Tdynamiclistparameters> list = DynamicListFactory(listType);
    if (!list) list = std::make_unique<Tdynamiclistparameters>();
    return list;
}

void ParameterFramework::ShowMessage(std::string_view text) const {
    if (MessageSink != nullptr) MessageSink->ShowMessage(platform::MessageKind::Information, text);
}

ParameterFramework& ProgramParameterFramework() {
    static ParameterFramework framework;
    return framework;
}

Tmethodparameter& DefaultParameterByName(std::string_view path) {
    ParameterFramework& framework = ProgramParameterFramework();
    Tmethodparameter& scratch = framework.DefaultParameter();
    bool matched = false;
    for (const p_parrecord& row : framework.MainMethodTable) {
        if (row.Name == path) {
            scratch.Init(row);
            matched = true;
        }
    }
    if (!matched) {
        // A previous look-up's values must not leak into an unrelated path.
        scratch.Init(p_parrecord{});
        scratch.LastError.clear();
    }
    return scratch;
}

Tmethodparameters::Tmethodparameters() = default;

Tmethodparameters::~Tmethodparameters() = default;

Tmethodparameter& Tmethodparameters::Items(std::int32_t /*col*/, std::int32_t row) {
    return Param(row);
}

void Tmethodparameters::LoadFromStream(std::string_view stream) {
    // A stream may carry binary data behind the NUL that ends its text; those bytes must not
    // decide how the text before them is decoded.
    PathIndexList lines = SplitLines(TextBeforeNul(stream));
    if (lines.empty()) {
        UnreadLines = 0;
        UnreadLineList.clear();
        return;
    }
    ReadOptions options;
    options.cursor = IsAnalysisTypeLine(lines.front().Path) ? 0 : -1;
    // The hook rewrites the program-wide technique list, so only a set that starts with the
    // method choice may trigger it (a data file's option segment must not).
    if (Count() >= 1 && Param(1).Working.Name == "Method" &&
        Param(1).Working.Kind == ParameterKind::Choice)
        options.afterFirst = ProgramParameterFramework().MethodChangedHook;
    options.rebuildListIndex = true;
    PathIndex = std::move(lines);
    ReadParameterLines(options);
    RebuildIndex();
}

void Tmethodparameters::SaveToStream(std::string& stream) {
    RebuildIndex();
    PathIndexList lines;
    WriteParameterLines(lines, false);
    // A shorter text must not leave the tail of the old one behind, where a reader would take
    // it for parameter lines.
    stream = JoinLines(lines);
}

void Tmethodparameters::SaveToStrings(std::vector<std::string>& lines) {
    RebuildIndex();
    PathIndexList written;
    WriteParameterLines(written, false);
    lines.clear();
    for (PathIndexEntry& line : written) lines.push_back(std::move(line.Path));
}

void Tmethodparameters::SaveToFile(const std::filesystem::path& path) {
    RebuildIndex();
    PathIndexList lines;
    WriteParameterLines(lines, false);
    platform::WriteFileAtomically(path, JoinLines(lines));
}

void Tmethodparameters::LoadFromFile(const std::filesystem::path& path, bool checkValues) {
    PathIndexList lines = ReadFileLines(path);
    if (lines.empty()) throw platform::FileError("read", path, "the file is empty");
    const MethodFileHead head = ReadMethodFileHead(lines.front().Path, path);
    ReadOptions options;
    options.lookup = head.readByName ? LineLookup::ByName : LineLookup::Sequential;
    options.cursor = head.firstLineSkipped ? 0 : -1;
    options.onMethodRead = OnMethodChanged;
    options.checkValues = checkValues;
    FileVersion = head.version;
    PathIndex = std::move(lines);
    ReadParameterLines(options);
    RebuildIndex();
}

void Tmethodparameters::LoadMethodFile(const std::filesystem::path& path) {
    PathIndexList lines = ReadFileLines(path);
    if (lines.empty()) {
        UnreadLines = 0;
        UnreadLineList.clear();
        return;
    }
    ReadOptions options;
    options.cursor = IsAnalysisTypeLine(lines.front().Path) ? 0 : -1;
    options.onMethodRead = OnMethodChanged;
    options.afterFirst = OnMethodChanged;
    PathIndex = std::move(lines);
    ReadParameterLines(options);
    RebuildIndex();
}

void Tmethodparameters::Changed() {
    if (OnChange) OnChange(*this);
}

void Tmethodparameters::RebuildIndex() {
    Changed();
    BuildIndex(PathIndex);
}

void Tmethodparameters::BuildIndex(PathIndexList& list) {
    Changed();
    IndexWriter writer(list);
    for (std::int32_t i = 1; i <= Count(); ++i) {
        Tmethodparameter& parameter = Param(i);
        if (parameter.Working.InUse) writer.Add(parameter);
    }
}

void Tmethodparameters::RebuildIndexAndTranslate() {
    RebuildIndex();
    const ParameterFramework& framework = ProgramParameterFramework();
    if (framework.ActiveChannelTranslator) framework.ActiveChannelTranslator(*this);
}

Tmethodparameter& Tmethodparameters::ParamByName(std::string_view path) {
    for (const PathIndexEntry& entry : PathIndex)
        if (entry.Object != nullptr && platform::SameTextIgnoringCase(entry.Path, path))
            return *entry.Object;
    const ParameterFramework& framework = ProgramParameterFramework();
    if (framework.DefaultParameterHook) return framework.DefaultParameterHook(path);
    return DefaultParameterByName(path);
}

std::int32_t Tmethodparameters::IndexOfName(std::string_view path) const {
    for (std::size_t i = 0; i < PathIndex.size(); ++i)
        if (platform::SameTextIgnoringCase(PathIndex[i].Path, path))
            return static_cast<std::int32_t>(i + 1);
    return -1;
}

bool Tmethodparameters::Exists(std::string_view path) const {
    for (const PathIndexEntry& entry : PathIndex)
        if (platform::SameTextIgnoringCase(entry.Path, path))
            return entry.Object != nullptr && entry.Object->Working.InUse;
    return false;
}

bool Tmethodparameters::ValidateText(Tmethodparameter& parameter, std::string_view text) {
    if (!parameter.CheckDisplayText(text)) return false;
    if (OnValidate) return OnValidate(*this, parameter, text);
    return true;
}

void Tmethodparameters::ParameterChanged(std::string_view name) {
    if (name != "Method" && name != "Mode" && name != "Technique") return;
    if (name == "Mode" && Count() >= 3) {
        Tmethodparameter* mode = nullptr;
        for (std::int32_t i = 1; i <= Count() && mode == nullptr; ++i)
            if (Param(i).Working.Name == "Mode") mode = &Param(i);
        if (mode != nullptr) {
            Tmethodparameter& dconfig = Param(3);
            std::int32_t d = dconfig.Working.IntValue & 0xFFF9;
            if (mode->Working.Index == 1)
                d |= 2;
            else if (mode->Working.Index == 2)
                d |= 6;
            dconfig.Working.IntValue = d;
        }
    }
    RebuildIndex();
}

void Tmethodparameters::Assign(Tmethodparameters& source) {
    OnChange = source.OnChange;
    std::string stream;
    source.SaveToStream(stream);
    LoadFromStream(stream);
    RebuildIndex();
    ParameterChanged("Method");
    source.RebuildIndex();
}

void Tmethodparameters::AssignByName(Tmethodparameters& source) {
    source.ListAsText();
    // Copied before this set's index is replaced, so a set can take its own listing.
    PathIndexList lines;
    for (const PathIndexEntry& line : source.PathIndex) lines.push_back({line.Path, nullptr});
    PathIndex = std::move(lines);
    ReadOptions options;
    options.afterFirst = OnMethodChanged;
    ReadParameterLines(options);
    RebuildIndex();
    ParameterChanged("Method");
    source.RebuildIndex();
}

void Tmethodparameters::ListAsText() {
    PathIndexList lines;
    WriteParameterLines(lines, true);
    PathIndex = std::move(lines);
}

void Tmethodparameters::ReadParameterLines(const ReadOptions& options) {
    // The reader walks a copy: a method event or a child's index rebuild must not disturb the
    // lines while they are read.
    const PathIndexList lines = PathIndex;
    LineReader reader(lines, options);
    for (std::int32_t i = 1; i <= Count(); ++i) {
        Tmethodparameter& parameter = Param(i);
        reader.Read(parameter);
        std::uint8_t group = 0;
        if (i == 1 && options.afterFirst && MethodGroupOf(parameter, group))
            options.afterFirst(group);
    }
    UnreadLineList = reader.UnreadLines();
    UnreadLines = static_cast<std::int32_t>(UnreadLineList.size());
}

void Tmethodparameters::WriteParameterLines(PathIndexList& lines, bool withFalseBooleanChildren) {
    std::string path;
    for (std::int32_t i = 1; i <= Count(); ++i) {
        Tmethodparameter& parameter = Param(i);
        if (parameter.Working.InUse) WriteParameter(parameter, path, lines, withFalseBooleanChildren);
    }
}

void Tmethodparameters::SetPathIndexLines(std::string_view text) { PathIndex = SplitLines(text); }

Tdynamiclistparameters::Tdynamiclistparameters() {
    ExpandInline = false;
    ListLayout = false;
}

Tdynamiclistparameters::~Tdynamiclistparameters() = default;

std::int32_t Tdynamiclistparameters::RowCount() const {
    return ColCount() == 0 ? 0 : Count() / ColCount();
}

Tmethodparameter& Tdynamiclistparameters::Items(std::int32_t col, std::int32_t row) {
    // Worked out in 64 bits: a wild row must raise as a list index does, not wrap around.
    const std::int64_t cell = (std::int64_t{row} - 1) * ColCount() + col;
    if (cell > Count())
        ProgramParameterFramework().ShowMessage("index out bounds " + platform::IntToStr(cell));
    if (cell < 1) throw EztlistError("list index 0 out of bounds");
    if (cell > std::numeric_limits<std::int32_t>::max())
        throw EztlistError("objectlist :illegal count");
    return Param(static_cast<std::int32_t>(cell));
}

void Tdynamiclistparameters::SetCount(std::int32_t rows) {
    const std::int32_t rowCount = RowCount();
    if (rows <= rowCount) {
        Parameters.SetCount(rows * ColCount());
        return;
    }
    // Checked before the first row is added: cells past the item limit would make every later
    // Items, RebuildIndex and SaveToStream raise, so the set holding the list could not be
    // saved any more.
    if (std::int64_t{rows} * ColCount() > kObjectListItemLimit)
        throw EztlistError("object 1 does not exist");
    for (std::int32_t r = rowCount + 1; r <= rows; ++r) AddRow(r);
}

void Tdynamiclistparameters::AddRow(std::int32_t r) {
    const std::int32_t columns = ColCount();
    if (columns == 0) return;
    // Cells created now take the template's current values and a new child set. Cells already
    // allocated come back as spares, reset to their own defaults together with their child
    // set, in place: a path index above this list may still point into that set, so replacing
    // it would leave the index pointing at freed memory.
    const std::int32_t firstNew = Parameters.Capacity() + 1;
    Parameters.SetCount(Count() + columns);
    for (std::int32_t c = 1; c <= columns; ++c) {
        const std::int32_t cell = (r - 1) * columns + c;
        Tmethodparameter& parameter = Param(cell);
        if (cell >= firstNew) {
            parameter.Init(Template.Items(c)->Working);
        } else {
            ResetTreeToDefault(parameter);
        }
        parameter.Working.Name = CellName(Template, c, r);
    }
}

std::int64_t Tdynamiclistparameters::RowParameterCount() const {
    std::int64_t count = 0;
    for (std::int32_t c = 1; c <= ColCount(); ++c) {
        const Tmethodparameter& column = *Template.Items(c);
        count += 1;
        if (column.ChildSet) count += TreeSize(*column.ChildSet);
    }
    return count;
}

void Tdynamiclistparameters::InsertRow(std::int32_t r) {
    if (r < 1 || r > RowCount() + 1) throw EztlistError("objectlist :invalid insertion item");
    SetCount(RowCount() + 1);
    const std::int32_t columns = ColCount();
    const std::int32_t target = (r - 1) * columns + 1;
    for (std::int32_t c = 0; c < columns; ++c) Parameters.MoveLastTo(target);
    RenameCells();
    RebuildIndex();
}

void Tdynamiclistparameters::DeleteRow(std::int32_t r) {
    if (r < 1 || r > RowCount()) throw EztlistError("objectlist :cannot delete item");
    const std::int32_t columns = ColCount();
    const std::int32_t first = (r - 1) * columns + 1;
    for (std::int32_t c = 0; c < columns; ++c) Parameters.MoveToSpare(first);
    RenameCells();
    RebuildIndex();
}

void Tdynamiclistparameters::RenameCells() {
    const std::int32_t columns = ColCount();
    if (columns == 0) return;
    for (std::int32_t cell = 1; cell <= Count(); ++cell) {
        const std::int32_t row = (cell - 1) / columns + 1;
        const std::int32_t column = (cell - 1) % columns + 1;
        Param(cell).Working.Name = CellName(Template, column, row);
    }
}
