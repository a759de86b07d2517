#pragma once

#include <filesystem>
#include <string>
#include <vector>

class IResultListHost;
namespace platform {
class IMessageSink;
}

// The start-up step that keeps the points of runs whose program was killed: every journal
// (see run_journal.h) under the data folder that no running program holds becomes data files
// beside it. GUI thread only.

struct RecoveredRuns {
    std::vector<std::filesystem::path> dataFiles;
    // One line per journal that could not be recovered; such a journal stays as it is.
    std::vector<std::string> failures;
};

// Looks in dataFolder (the libraries, their projects and the temporary folder, at most two
// levels down) for journals. Each scan of an abandoned journal with points becomes a data file
// (".kdf") named as a new result of its run would be, or written over the data file the run
// saved it in before it was killed (an autosave), with its CSV copy holding every point at
// 15 significant digits, and goes to the file history through history (when given); then the
// journal is removed. When anything was recovered or failed, messages is told once, with
// every file; of a journal given up while its run went on it tells after which point it
// stopped and why. A missing data folder recovers nothing.
RecoveredRuns RecoverInterruptedRuns(const std::filesystem::path& dataFolder,
                                     IResultListHost* history, platform::IMessageSink& messages);
