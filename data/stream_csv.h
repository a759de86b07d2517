#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "data/text_lines.h"

class TD_result;

// The CSV copy that a run streams beside its data file ("<data file>.csv"). It keeps every
// value in the 15-significant-digit form of the parameter files, so time stamps of long or
// fast runs stay distinct (the data file's fields round to 6 digits). GUI thread only.

// The most points a re-read copy gives.
inline constexpr std::int32_t kStreamedCsvPointCap = 199'999;

// Creates the copy empty (replacing an older one) and sets the result's CsvRowsWritten to 0.
void StartStreamedCsv(const std::filesystem::path& dataFile, TD_result& result);
// The bytes ReadStreamedCsv reads at a time: the copy's re-read at a run's end must not add
// more than a few percent to the memory of the rows it fills (200,000 rows hold 6 MB).
inline constexpr std::size_t kStreamedCsvChunkBytes = 256 * 1024;

// The most points AppendStreamedCsv holds as text at once.
inline constexpr std::int32_t kStreamedCsvPieceRows = 2048;

// Appends the points CsvRowsWritten+1..Count, kStreamedCsvPieceRows at a time, and advances
// CsvRowsWritten past each piece written. Throws platform::FileError; CsvRowsWritten then
// counts the points written before the failure.
void AppendStreamedCsv(const std::filesystem::path& dataFile, TD_result& result);
// Reads the whole copy back into the result's points (replacing them). Lines whose fields
// are not all numbers (a header) are skipped; a line with two values takes the second as z
// too. When there are more lines than the cap, every k-th line (k = ceil(lines / cap),
// starting with the first) and always the last are kept, so the end of a run is never lost.
// Reads the 6-digit and the 15-digit form. Every line the copy writes ends with CR LF, so a
// last line without its line end was cut off while written (a full disk): it is left out and
// the function returns true. When the result holds points written to the copy
// (CsvRowsWritten >= 1), the copy must end with the last of them, or it was cut or replaced.
// The copy is read twice (to count its lines, then to keep them) chunkBytes at a time, so
// only a chunk of it is in memory at once, and the kept lines go into the result's own rows:
// the points it held wait in an unnamed scratch file beside the copy meanwhile. Throws
// platform::FileError (a copy missing, unreadable, not ending with the last point written, or
// changed while read; no room for the scratch file); the points then stay as they were.
bool ReadStreamedCsv(const std::filesystem::path& dataFile, TD_result& result,
                     std::size_t chunkBytes = kStreamedCsvChunkBytes);
