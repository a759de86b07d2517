#pragma once

// Method parameters and parameter sets: the parameter tree with its path index and dynamic
// lists, and the program-wide seams it reaches the layers above through. The tree reads and
// writes its "path=value" lines through the method text (method_text.h).

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "graph/z_lists.h"
#include "parameters/choice_lists.h"

class TZtLine;
class Tztlinelist;
class Tmethodparameters;
class Tdynamiclistparameters;
namespace platform {
class IMessageSink;
}

// Value kinds of a parameter; the numbers are those of the descriptor tables.
enum class ParameterKind : std::uint8_t {
    Float = 0,
    Integer = 1,
    Boolean = 2,
    String = 3,
    Choice = 4,
    ListCount = 5,
    Group = 6,
    Curve = 7,
    CurveList = 8,
};

// Set type of a child set that is a dynamic list (its ListType names the row template).
inline constexpr std::uint8_t kDynamicListSetType = 14;
// Set type of a mixed-mode level's property set. Below the top level of a set, only its
// properties' in-use flags count: the writers and ListAsText leave out a property whose flag
// is cleared, and the readers put a property whose line is absent back to its default.
inline constexpr std::uint8_t kLevelPropertySetType = 54;

// Bounds on what row counts read from text may build, so that a short damaged or hostile
// line ("Stages=5000") cannot make a reader build hundreds of megabytes. A count beyond them
// is refused like text that does not convert, before anything is built.
// The most parameters, child sets included, the rows of one count set from text may hold: the
// largest lists the dialogs allow stay far below it (255 mixed-mode levels of 62 parameters
// each hold 15,810; a batch line with its method holds 620, so 161 lines fit).
inline constexpr std::int64_t kMaxListCountParameters = 100'000;
// The most parameters the counts of one read may add together, so that nested lists (every
// batch line's method with its own levels) cannot multiply the bound above.
inline constexpr std::int64_t kMaxReadParameters = 1'000'000;

// Descriptor of one parameter: the static tables are arrays of these, and a parameter keeps
// two copies (its working state and its defaults). The value fields of every kind are kept
// side by side; only the fields of Kind have a meaning.
struct p_parrecord {
    std::string Name;  // unique within its set; the first 40 characters form paths
    std::int32_t Id = 0;
    std::int32_t HelpId = 0;
    ParameterKind Kind = ParameterKind::Float;
    bool InUse = false;  // takes part in file text, the path index and the grid
    bool HasChildren = false;
    bool Visible = false;
    std::uint8_t ChildSetType = 0;  // 1..78; kDynamicListSetType for a dynamic list
    std::string Units;              // without prefix: "V", "A", "s", "V/s" ...
    std::string Format;             // display pattern; empty gives the 15-digit form
    std::string Text;               // value of a string parameter
    std::int32_t Level = 0;         // access level from which the parameter is in use
    // Float: limits and value in base units; Prefix is the SI prefix index -6..4 of the
    // display unit.
    double Min = 0;
    double Max = 0;
    double Value = 0;
    std::int32_t Prefix = 0;
    // Integer.
    std::int32_t IntMin = 0;
    std::int32_t IntMax = 0;
    std::int32_t IntValue = 0;
    // Boolean (a group keeps it without meaning).
    bool Flag = false;
    // Choice: ListId 0..25 names a program-wide list, List is filled by Init (not owned),
    // Index is the 0-based selection, -1 for none.
    std::uint8_t ListId = 0;
    ChoiceList* List = nullptr;
    std::int32_t Index = 0;
    // List count: rows of the child dynamic list and its row template 0..12.
    std::int32_t Rows = 0;
    std::uint8_t ListType = 0;
};

// One typed, bounded, unit-scaled setting: a working record next to the defaults it was
// made from, and for parameters with children the child set, which it owns. Windows and
// services that own the set change Working directly. GUI thread only.
class Tmethodparameter {
public:
    Tmethodparameter();
    ~Tmethodparameter();
    Tmethodparameter(const Tmethodparameter&) = delete;
    Tmethodparameter& operator=(const Tmethodparameter&) = delete;

    p_parrecord Working;
    p_parrecord Default;
    std::unique_ptr<Tmethodparameters> ChildSet;
    // Curve kinds; nothing attaches a curve, so both stay null (not owned).
    TZtLine* Line = nullptr;
    Tztlinelist* LineList = nullptr;
    // Message of the last failed check or conversion.
    std::string LastError;

    // Takes the descriptor as defaults and working state, binds a choice to its program-wide
    // list and makes a fresh child set (replacing any previous one).
    void Init(const p_parrecord& descriptor);
    void ResetToDefault();

    std::string ShortName() const;
    // Float: prefix character and unit (" V", "mV/s"); other kinds: the unit alone.
    std::string UnitText() const;
    // Min / Max in the display unit, formatted with Format.
    std::string MinText() const;
    std::string MaxText() const;

    // File text: floats in the 15-digit general form, booleans "true"/"false", choices as the
    // item text.
    std::string GetValueText() const;
    // Display text: floats in the display unit formatted with Format.
    std::string GetDisplayText() const;
    // False when a number does not convert: the value is kept and LastError says so. A list
    // count also fails for a count its list cannot hold (rows × columns beyond
    // kObjectListItemLimit) or whose rows would hold more than kMaxListCountParameters.
    bool SetValueText(std::string_view text);
    bool SetDisplayText(std::string_view text);
    // Range check of display text without changing the value; false with LastError set.
    bool CheckDisplayText(std::string_view text);

private:
    bool SetFromText(std::string_view text, bool displayForm);
};

// The top-level parameters of a set (1-based); new items are empty parameters.
class Tparameterlist : public Tztbaseobjectlist<Tmethodparameter> {
public:
    // Item i (1-based), growing the list to i with empty parameters when i is beyond Count.
    // Throws EztlistError as GetItem does.
    Tmethodparameter& GetParameter(std::int32_t i) { return *GetItem(i); }

protected:
    std::unique_ptr<Tmethodparameter> NewItem() override;
};

// One line of the path index: a path (or, while a read or listing uses the index as its
// buffer, a whole "path=value" line) and the parameter it names (not owned; null for lines
// being read).
struct PathIndexEntry {
    std::string Path;
    Tmethodparameter* Object = nullptr;
};
using PathIndexList = std::vector<PathIndexEntry>;

// How a reader finds the line of a path (see ReadParameterLines).
enum class LineLookup { Sequential, ByName };

// Why a reader left a line of its source untaken.
enum class LineFault {
    // No parameter took it where the read order looked for it (an unknown or misplaced line).
    NoParameter,
    // Checked reads only: the text does not convert into its parameter's kind.
    BadValue,
    // Checked reads only: a choice text that is not an item of the parameter's list.
    UnknownItem,
    // Checked reads only: an integer outside its parameter's limits.
    OutOfBounds,
};

// A non-empty line of a read source that no parameter took.
struct UnreadLine {
    std::int32_t number = 0;  // 1-based line of the source
    std::string text;         // the whole line
    LineFault fault = LineFault::NoParameter;
    std::string limits;  // "min..max" for OutOfBounds, else empty
};

// Program-wide state of the parameter framework and the seams through which it reaches the
// parts built above it. Every seam is skipped (or gives nothing) while unset. Tests call
// Reset().
class ParameterFramework {
public:
    ParameterFramework();
    ParameterFramework(const ParameterFramework&) = delete;
    ParameterFramework& operator=(const ParameterFramework&) = delete;
    ~ParameterFramework();

    // Called with the method group after the first parameter of a stream is read; the
    // method configurator created last installs its group handler here.
    std::function<void(std::uint8_t group)> MethodChangedHook;
    // Fallback of ParamByName for paths that are not in a set's index; never returns none.
    // Installed to DefaultParameterByName.
    std::function<Tmethodparameter&(std::string_view path)> DefaultParameterHook;
    // The scratch parameter the fallback returns.
    Tmethodparameter& DefaultParameter() { return *defaultParameter_; }
    // The main method set's descriptor table, which DefaultParameterByName searches.
    std::span<const p_parrecord> MainMethodTable;

    // Child sets by set type and dynamic lists by list type, made by the set classes. Making a
    // child set or list while its factory is unset throws std::logic_error naming the type,
    // since a set built without its children would silently read and write less. A list
    // factory that gives none makes a list without columns.
    std::function<std::unique_ptr<Tmethodparameters>(std::uint8_t setType)> ParameterSetFactory;
    std::function<std::unique_ptr<Tdynamiclistparameters>(std::uint8_t listType)>
        DynamicListFactory;

    // The active channel's command-array translator (RebuildIndexAndTranslate).
    std::function<void(Tmethodparameters& set)> ActiveChannelTranslator;
    // 0 basic, 1 advanced, 2 service.
    std::int32_t AccessLevel = 0;
    // Where model code shows its messages; not owned, skipped when null.
    platform::IMessageSink* MessageSink = nullptr;

    void Reset();

    // Helpers that apply the rules for unset seams.
    std::unique_ptr<Tmethodparameters> MakeChildSet(std::uint8_t setType) const;
    std::unique_ptr<Tdynamiclistparameters> MakeDynamicList(std::uint8_t listType) const;
    void ShowMessage(std::string_view text) const;

private:
    std::unique_ptr<Tmethodparameter> defaultParameter_;
};

ParameterFramework& ProgramParameterFramework();

// The installed fallback: Init-s the scratch parameter from the main-table row named path
// (case-sensitive) and returns it; a path that names no row gives the scratch parameter
// cleared to an empty parameter.
Tmethodparameter& DefaultParameterByName(std::string_view path);

// An ordered tree of parameters: the top-level parameters, each of which may own a child set.
// The path index maps dotted paths ("Data Options.Area", "Levels.E[2]") to parameters; it is
// valid after RebuildIndex until the tree changes or a read uses it as its line buffer.
// GUI thread only.
class Tmethodparameters {
public:
    Tmethodparameters();
    virtual ~Tmethodparameters();
    Tmethodparameters(const Tmethodparameters&) = delete;
    Tmethodparameters& operator=(const Tmethodparameters&) = delete;

    std::function<void(Tmethodparameters& sender)> OnRefresh;
    PathIndexList PathIndex;
    bool ExpandInline = false;
    std::int32_t FileVersion = 0;
    // Set by every reader: the non-empty lines of the source that no parameter took (a skipped
    // version or "AnalysisType=" first line not counted). A sequential read stops matching at
    // the first line it does not know, so callers warn when this is not 0.
    std::int32_t UnreadLines = 0;
    // The same lines, in source order, with what kept each of them out.
    std::vector<UnreadLine> UnreadLineList;
    bool ListLayout = false;
    Tparameterlist Parameters;
    // Fired by Changed, which every RebuildIndex and BuildIndex runs first, before the index
    // is built (so that flags the handler switches take effect in it). During a read or a copy
    // PathIndex still holds the lines being read at that moment, so ParamByName in the handler
    // gives the fallback (the main table's default), not the value just read: a handler reads
    // by position (Param(i)) or walks the tree.
    std::function<void(Tmethodparameters& sender)> OnChange;
    std::function<void(std::uint8_t group)> OnMethodChanged;
    // False vetoes a typed value.
    std::function<bool(Tmethodparameters& set, Tmethodparameter& parameter, std::string_view text)>
        OnValidate;

    std::int32_t Count() const { return Parameters.Count(); }
    // Top-level parameter i (1-based); grows the list with empty parameters beyond Count.
    Tmethodparameter& Param(std::int32_t i) { return Parameters.GetParameter(i); }
    // The base set ignores col and returns Param(row).
    virtual Tmethodparameter& Items(std::int32_t col, std::int32_t row);

    // Reads "path=value" lines written in the writers' order (UTF-8 or Windows-1252; CR LF, CR
    // or LF line ends; a NUL ends the text). A first line "AnalysisType=..." is skipped. When
    // the first parameter is the choice "Method", the program-wide MethodChangedHook gets its
    // choice index after it is read. An empty text changes nothing.
    virtual void LoadFromStream(std::string_view stream);
    // Replaces stream by the in-use lines, each ended by CR LF.
    virtual void SaveToStream(std::string& stream);
    // Clears lines, then one item per in-use line without line ends.
    virtual void SaveToStrings(std::vector<std::string>& lines);
    // Writes the in-use lines as UTF-8 with CR LF (no "AnalysisType=" line) through a
    // temporary file, so a failure keeps the old file. Throws platform::FileError.
    void SaveToFile(const std::filesystem::path& path);
    // Reads a method, configuration or batch file (UTF-8 or Windows-1252). A first line "vs="
    // + decimal number (key in any case) sets FileVersion (else 0) and is skipped, as is a first
    // "AnalysisType=" line. A ".kbf" file (extension exactly so) below version 1 is read by
    // name, every other file in the writers' order. OnMethodChanged fires when "Method" is
    // read. Throws platform::FileError when the file cannot be read or is empty and
    // platform::ConvertError for a version that is not a number; the set is unchanged then.
    // checkValues: see ReadOptions.
    void LoadFromFile(const std::filesystem::path& path, bool checkValues = false);
    // Reads a file in the writers' order without version handling: a file that starts with
    // "vs=" matches nothing. OnMethodChanged fires when "Method" is read and again with the
    // first parameter's choice index once it is read. An empty file changes nothing. Throws
    // platform::FileError when the file cannot be read; the set is unchanged then.
    void LoadMethodFile(const std::filesystem::path& path);
    // Fires OnChange.
    virtual void Changed();

    // Changed, then BuildIndex into PathIndex.
    void RebuildIndex();
    // Changed, then the paths of every in-use top-level parameter and, depth first, of every
    // parameter below it.
    void BuildIndex(PathIndexList& list);
    void RebuildIndexAndTranslate();

    // Never none: an unknown path gives what the program-wide DefaultParameterHook gives.
    Tmethodparameter& ParamByName(std::string_view path);
    // 1-based position of path in PathIndex (ignoring case); -1 when absent.
    std::int32_t IndexOfName(std::string_view path) const;
    // The path is in PathIndex and its parameter is in use.
    bool Exists(std::string_view path) const;
    // CheckDisplayText, then OnValidate when assigned; the value is not set.
    bool ValidateText(Tmethodparameter& parameter, std::string_view text);
    // Keeps "Dconfig" (parameter 3) in step with "Mode" in the main method set; "Method",
    // "Mode" and "Technique" rebuild the index.
    void ParameterChanged(std::string_view name);
    // Copies through the stream text of the source.
    void Assign(Tmethodparameters& source);
    // Copies through the source's path=value listing, parameter by parameter.
    void AssignByName(Tmethodparameters& source);
    // Replaces PathIndex by the path=value lines of every in-use top-level parameter and of
    // everything below it, children of false booleans included.
    void ListAsText();

    // What a reader does besides setting values.
    struct ReadOptions {
        LineLookup lookup = LineLookup::Sequential;
        // Line of the last parameter found before the first one; -1 reads from line 0.
        std::int32_t cursor = -1;
        // Called with the choice index when a parameter named "Method" was found.
        std::function<void(std::uint8_t)> onMethodRead;
        // Called with the first parameter's choice index once it has been read.
        std::function<void(std::uint8_t)> afterFirst;
        // Child dynamic lists also rebuild their own path index after their resize.
        bool rebuildListIndex = false;
        // The most parameters the rows of all counts read may add together; a count that
        // would pass it keeps its list's rows.
        std::int64_t maxAddedParameters = kMaxReadParameters;
        // A value its parameter would not take as it stands (text that does not convert, a
        // choice text that is not an item, an integer outside limits that are set) leaves the
        // parameter as it is and its line unread, with the fault in UnreadLineList. Unchecked
        // reads take what converts, keep the old choice for an unknown item and mark the line
        // read either way.
        bool checkValues = false;
    };
    // Reads every top-level parameter (in use or not) and everything below it from the lines
    // held in PathIndex. Unknown, missing or out-of-order lines leave the parameters concerned
    // as they are; so does a list count that would take the rows added by this read past
    // options.maxAddedParameters. A read by name looks lines up through a table built once, so
    // it costs lines + parameters. PathIndex still holds the lines afterwards; callers end with
    // RebuildIndex.
    void ReadParameterLines(const ReadOptions& options);
    // The lines of the set in the writers' order (in-use top level, children of false booleans
    // left out unless withFalseBooleanChildren).
    void WriteParameterLines(PathIndexList& lines, bool withFalseBooleanChildren);
    // Splits text into lines (CR LF, CR or LF; a NUL ends the text) into PathIndex.
    void SetPathIndexLines(std::string_view text);
};

// A table-shaped set: Template holds one parameter per column, and Parameters hold the cells
// row by row, cell (c, r) being item (r - 1) * ColCount + c, named template name + "[r]".
// Rows cut by SetCount or DeleteRow stay allocated as spare cells for later rows; a spare that
// comes back is reset in place, child set included. No row operation frees a cell or a set
// below one, so the path index of a set above the list, which the list cannot rebuild, is
// stale after a row operation until its own RebuildIndex but never points at freed memory.
class Tdynamiclistparameters : public Tmethodparameters {
public:
    Tdynamiclistparameters();
    ~Tdynamiclistparameters() override;

    Tparameterlist Template;

    std::int32_t ColCount() const { return Template.Count(); }
    // 0 when the template is empty.
    std::int32_t RowCount() const;
    // Cell (col, row), both 1-based. Past the item count the message "index out bounds "
    // with the cell number is shown and the list grows to the cell.
    Tmethodparameter& Items(std::int32_t col, std::int32_t row) override;
    // Cuts to rows (cut cells become spares) or adds rows; does not rebuild the index. Throws
    // EztlistError "object 1 does not exist", with the list unchanged, when rows × ColCount
    // would pass the object list's kObjectListItemLimit items.
    virtual void SetCount(std::int32_t rows);
    // Opens a row at r (1..RowCount+1) with the template values; EztlistError
    // "objectlist :invalid insertion item" otherwise, and as SetCount for one row too many,
    // before anything changes.
    void InsertRow(std::int32_t r);
    // Removes row r (1..RowCount); EztlistError "objectlist :cannot delete item" otherwise.
    void DeleteRow(std::int32_t r);

    // Parameters one new row holds, child sets included (as the template holds them now).
    std::int64_t RowParameterCount() const;

private:
    void AddRow(std::int32_t r);
    void RenameCells();
};
