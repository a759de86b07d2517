#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "parameters/g_database.h"

// The kinds of a batch line, numbered as the line's choice list ("Empty" .. "LoadMethod").
enum class BatchLineKind : std::int32_t {
    Empty = 0,
    DefineMethod = 1,
    ExecuteMethod = 2,
    Loop = 3,
    LoopEnd = 4,
    DirectCommand = 5,
    EditMethod = 6,
    LoadMethod = 7,
};

// The most lines a batch holds: a list count may build at most kMaxListCountParameters
// parameters and a line with its method holds 620, so a longer batch would save but not read
// back whole.
inline constexpr std::int32_t kMaxBatchLines = 161;

// What a batch refuses: a line beyond kMaxBatchLines, a file that holds more.
class BatchError : public std::runtime_error {
public:
    explicit BatchError(const std::string& message) : std::runtime_error(message) {}
};

// The message of a line past kMaxBatchLines.
std::string BatchLineLimitText();

// The batch: the list "Actionlist" of numbered lines (Line[n] the kind, Properties[n] the
// line's summary with its property set below it), the "Method folder" that "LoadMethod" lines
// name their files in (kept with a trailing "/") and "OCPvalue", which is only kept. Lines
// are numbered from 1. GUI thread only.
class Tbatchset : public Tmethodparameters {
public:
    // "Method folder" starts as programFolder's "BatchFiles/".
    explicit Tbatchset(const std::filesystem::path& programFolder);

    Tdynamiclistparameters& Lines();
    std::int32_t LineCount();
    // Line n's kind; an item outside the list reads as Empty. n must lie in 1..LineCount().
    BatchLineKind LineKind(std::int32_t n);
    void SetLineKind(std::int32_t n, BatchLineKind kind);
    // The cell Properties[n], whose text is the line's summary.
    Tmethodparameter& SummaryCell(std::int32_t n);
    // The property set of line n (a Tbatchlineparameters).
    Tmethodparameters& LineProperties(std::int32_t n);

    const std::string& MethodFolder();
    // Stored with exactly one trailing "/"; a "\" becomes "/".
    void SetMethodFolder(std::string_view folder);

    // A new "Empty" line at the end, or before line `before` (1..LineCount()+1). Throws
    // BatchError with BatchLineLimitText(), nothing changed, when the batch is full.
    void AddLine();
    void InsertLine(std::int32_t before);
    // Removes line n; nothing when it is the only line.
    void DeleteLine(std::int32_t n);

private:
    void SetLineCount(std::int32_t count);
};

// Whether a property of identifier id shows for a line of kind.
bool KindShowsProperty(BatchLineKind kind, std::int32_t id);
// Every property's shown flag follows KindShowsProperty; all stay saved.
void ApplyLineKind(BatchLineKind kind, Tmethodparameters& properties);
// The one-line summary of a line from its shown properties: "LoopCycles=8", "Wait=5s",
// "Scheduler", the group name of a "DefineMethod" line's method; empty when nothing shows.
std::string LineSummary(Tmethodparameters& properties);
// Every line's kind rule applied and its summary stored in Properties[n].
void RefreshAllLines(Tbatchset& batch);

// The "Method folder" as the editor's field shows it: without its trailing "/".
std::string MethodFolderFieldText(Tbatchset& batch);
