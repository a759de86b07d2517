/*
 * Holds the fixed descriptions of the file dialogs and the rules for naming, finding and moving
 * files. ChannelDataSetName builds the name of a per-channel data set and ChannelFamilyBase takes
 * such a name apart, so that LoadAllChannels can rebuild it for each channel number; the three
 * share one mark and one extension and must change together. LoadAllChannels only looks for files
 * and leaves the loading to the window behind its interface. MoveToProject changes the disk itself
 * and tries to undo its first rename when the second one fails.
 */
#include "app/file_commands.h"

#include <array>
#include <cctype>
#include <string_view>
#include <system_error>

#include "platform/errors.h"
#include "platform/number_text.h"

namespace fs = std::filesystem;

namespace {

// A row's position is its FileDialogKind value. The array's size is fixed by Count, so a forgotten
// row would still compile and leave an empty description at the end.
constexpr std::array<FileDialogSpec, static_cast<std::size_t>(FileDialogKind::Count)> kFileDialogs =
    {{
        {"OpenDataDialog", "Load measurement data", "Torvane Data File|*.kdf", "kdf", false, false},
        {"SavedataDialog", "Save measurement data", "Torvane Data File|*.kdf", "kdf", true, true},
        {"OpenMethodDialog", "Load method information", "Torvane Method File|*.kmf", "kmf", false,
         false},
        {"SavemethodDialog", "Save method information", "Torvane Method File|*.kmf", "kmf", true,
         true},
        {"OpenDataSetDialog", "Load measurement set data", "Torvane Data File|*.kds", "kds", false,
         false},
        {"SavedatasetDialog", "Save measurement set data", "Torvane Dataset File|*.kds", "kds",
         true, false},
        {"exportDialog", "", "", "", true, true},
        {"importDialog", "", "", "", false, false},
    }};

// The position is the method group, which ProjectMethodFileName checks against the size before it
// reads here.
constexpr std::array<std::string_view, 6> kGroupPrefixes = {"LSV", "CV", "TR", "EA", "EIS", "COR"};
constexpr std::string_view kFamilyMark = "_ch";
constexpr std::string_view kDataSetExtension = ".kds";

// Gives the last two digits of a value that is not negative, with a leading zero: 7 gives "07",
// 125 gives "25".
std::string TwoDigits(int value) {
    return std::string(1, static_cast<char>('0' + value / 10 % 10)) +
           static_cast<char>('0' + value % 10);
}

fs::path Companion(const fs::path& file) {
    fs::path csv = file;
    csv.replace_extension(".csv");
    return csv;
}

void Rename(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::rename(from, to, error);
    if (error) throw platform::FileError("move", from, platform::ErrorReason(error));
}

}  // namespace

IAllChannelsWindow::~IAllChannelsWindow() = default;

const FileDialogSpec& FileDialogOf(FileDialogKind kind) {
    return kFileDialogs.at(static_cast<std::size_t>(kind));
}

std::vector<std::string> FilterEntries(std::string_view filter) {
    std::vector<std::string> entries;
    while (!filter.empty()) {
        const std::size_t wordEnd = filter.find('|');
        if (wordEnd == std::string_view::npos) break;
        const std::string_view word = filter.substr(0, wordEnd);
        filter.remove_prefix(wordEnd + 1);
        const std::size_t patternEnd = filter.find('|');
        const std::string_view pattern = filter.substr(0, patternEnd);
        // The last pattern has no "|" after it: substr then takes all that is left, and emptying
        // the filter ends the loop. "A|*.a|B|*.b" gives "A (*.a)" and "B (*.b)".
        filter.remove_prefix(patternEnd == std::string_view::npos ? filter.size() : patternEnd + 1);
        entries.push_back(std::string(word) + " (" + std::string(pattern) + ")");
    }
    return entries;
}

bool ExportsTimeColumn(std::int32_t group) { return group == 0 || group == 1; }

fs::path ProposedSaveName(const fs::path& previousName, const fs::path& lastFolder) {
    const std::string name = previousName.filename().string();
    // A previous name such as "*.kdf" is a pattern and not a file the user chose, so it is
    // proposed again unchanged; "run.kdf" leads to "default" in lastFolder.
    if (name.empty() || name.find('*') != std::string::npos) return previousName;
    return lastFolder / "default";
}

std::string ProjectMethodFileName(std::int32_t group, const std::tm& localTime) {
    if (group < 0 || group >= static_cast<std::int32_t>(kGroupPrefixes.size()))
        throw platform::RangeError("no method group " + platform::IntToStr(group) +
                                   " (0 to 5 are known)");
    // tm_year counts from 1900 and tm_mon from 0, hence the remainder and the + 1: group 1 on 5
    // March 2024 at 14:07:09 gives "CV240305140709.kmf".
    return std::string(kGroupPrefixes[static_cast<std::size_t>(group)]) +
           TwoDigits(localTime.tm_year % 100) + TwoDigits(localTime.tm_mon + 1) +
           TwoDigits(localTime.tm_mday) + TwoDigits(localTime.tm_hour) +
           TwoDigits(localTime.tm_min) + TwoDigits(localTime.tm_sec) + ".kmf";
}

fs::path ChannelDataSetName(const fs::path& chosen, std::int32_t n) {
    std::string base = chosen.string();
    // The size is compared first because the subtraction is unsigned and would wrap for a name
    // under four characters; such a name leaves an empty base. "run.kds" with n = 3 gives
    // "run_ch3.kds".
    base.resize(base.size() >= 4 ? base.size() - 4 : 0);
    return fs::path(base + std::string(kFamilyMark) + platform::IntToStr(n) +
                    std::string(kDataSetExtension));
}

std::optional<std::string> ChannelFamilyBase(const std::string& fileName) {
    const std::size_t p = fileName.find(kFamilyMark);
    if (p == std::string::npos) return std::nullopt;
    // "_ch", one or two digits, ".kds".
    const std::size_t tail = fileName.size() - p;
    // Three characters of mark, one or two digits and four of extension make 8 or 9. In
    // "my_chem_ch1.kds" the first mark is at 2, which leaves 13, so the name is refused. The check
    // also keeps the subtraction for the digits below from wrapping.
    if (tail != 8 && tail != 9) return std::nullopt;
    // Exactly "_ch", the digits and ".kds": the case of the extension counts.
    const std::string_view rest = std::string_view(fileName).substr(p + kFamilyMark.size());
    const std::string_view digits = rest.substr(0, rest.size() - kDataSetExtension.size());
    if (rest.substr(digits.size()) != kDataSetExtension) return std::nullopt;
    // isdigit is undefined for negative values, which a plain char can hold for letters outside
    // ASCII, hence the cast.
    for (char c : digits)
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    return fileName.substr(0, p);
}

std::int32_t LoadAllChannels(const fs::path& chosen, IAllChannelsWindow& window) {
    const std::optional<std::string> base = ChannelFamilyBase(chosen.filename().string());
    if (!base) return 0;
    window.ClearAllResults();
    std::int32_t loaded = 0;
    for (std::int32_t n = kMaxLoadedChannel; n >= 1; --n) {
        const fs::path file =
            chosen.parent_path() / (*base + std::string(kFamilyMark) + platform::IntToStr(n) +
                                    std::string(kDataSetExtension));
        if (!fs::exists(file)) continue;
        // The channel is selected before the load because LoadDataSet fills whichever channel is
        // active.
        window.SelectChannelGrowing(n);
        window.LoadDataSet(file);
        window.ShowLoadedSet();
        window.AddMethodHistory(file);
        // Reached only when every step for the file went through; an exception leaves the higher
        // channels loaded and the lower ones cleared.
        ++loaded;
    }
    return loaded;
}

fs::path MoveToProject(const fs::path& file, const fs::path& projectFolder) {
    std::error_code error;
    fs::create_directories(projectFolder, error);
    if (error) throw platform::FileError("create", projectFolder, platform::ErrorReason(error));
    const fs::path target = projectFolder / file.filename();
    const fs::path companion = Companion(file);
    const bool withCompanion = fs::exists(companion);
    const fs::path companionTarget = Companion(target);
    // Both names are checked before the first rename, so a taken one stops the move while both
    // files are still in their place. The companion's name counts only when there is a companion
    // to move.
    for (const fs::path& taken : {target, companionTarget})
        if (fs::exists(taken) && (taken == target || withCompanion))
            throw platform::FileError("move", file,
                                      "'" + taken.string() +
                                          "' exists already; it is not replaced (rename or "
                                          "remove one of them first)");
    Rename(file, target);
    if (withCompanion) {
        try {
            Rename(companion, companionTarget);
        } catch (...) {
            // The error of moving back goes into a code of its own, so that the caller gets the
            // companion's failure and not a second one thrown over it.
            std::error_code back;
            fs::rename(target, file, back);
            throw;
        }
    }
    return target;
}
