#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class Tbatchset;

// Batch files ".kbf": the batch set as "path=value" lines ended by CR LF after a first line
// "vs=1", in the order the method-file reader takes them back (a list count before its rows,
// each row's Line[n] before its Properties[n], a line's method "Method" first).

// Writes the batch through a temporary file, so a failure keeps the old file. Before a line
// method's "Method" is written, the set's OnMethodChanged hook gets its group, so that its
// "Technique" is written as an item of its own group; the program-wide technique list is put
// back afterwards. Children of a false boolean and parameters not in use are left out.
// Throws platform::FileError when the file cannot be written and platform::RangeError for a
// "Method" outside 0..255.
void WriteBatchFile(Tbatchset& batch, const std::filesystem::path& path);

// What ReadBatchFile read.
struct BatchFileRead {
    std::unique_ptr<Tbatchset> batch;
    // Lines of the file that no parameter took: unknown or misplaced lines, values that do not
    // convert and names that are no item of their choice (a line kind, a technique).
    std::int32_t unreadLines = 0;
    // For the user when unreadLines is not 0: their count and the first of them, each with its
    // line number and why it was not taken; empty otherwise.
    std::string warning;
};

// Reads a batch file into a new set made by makeSet (which installs its hooks), so that a
// failure leaves the caller's batch alone; the technique list is put back afterwards. Throws
// platform::FileError for a file that cannot be read or is empty, platform::ConvertError for a
// bad "vs=" line and BatchError for a file of more than kMaxBatchLines lines or with counts
// outside their limits ("LoopCycles=100000", "Actionlist=-5"), naming each line and limit.
BatchFileRead ReadBatchFile(const std::filesystem::path& path,
                            const std::function<std::unique_ptr<Tbatchset>()>& makeSet);
