#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/file_reader.h"

// Reads the lines of a text one by one, without their line ends: CR LF, LF and CR all end a
// line, and a last line without an end counts. The text must outlive the reader.
class TextLineReader {
public:
    explicit TextLineReader(std::string_view text)
        : text_(text), lf_(text.find('\n')), cr_(text.find('\r')) {}

    // False at the end of the text.
    bool Next(std::string_view& line);

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    // The first LF and the first CR at or after pos_ (npos: none). Each is searched for again
    // only once a line has passed it, so the text is searched once for each.
    std::size_t lf_;
    std::size_t cr_;
};

// Bytes a FileLineReader reads at a time unless told otherwise.
inline constexpr std::size_t kFileLineChunkBytes = std::size_t{1} << 20;

// The lines of a file exactly as TextLineReader gives them from the whole file's bytes, read
// a chunk at a time: it holds one chunk, the line that runs on past the last read included,
// never the file, so a file of hundreds of megabytes costs a chunk (more only for a line
// longer than a chunk). Bytes are not decoded. One thread.
class FileLineReader {
public:
    // chunkBytes: the most read at a time (at least 1). Throws platform::FileError "cannot
    // open '<path>': <reason>".
    explicit FileLineReader(const std::filesystem::path& path,
                            std::size_t chunkBytes = kFileLineChunkBytes);

    // False at the end of the file. The line stays valid until the next call. Throws
    // platform::FileError "cannot read '<path>': <reason>".
    bool Next(std::string_view& line);
    // True once the reader has reached a last line that has no line end (a file cut off in
    // mid-line); that line is still given by Next.
    bool EndsInsideALine() const { return endsInsideALine_; }

private:
    // Reads the next chunk behind the line the last one left unfinished; false when the file
    // had ended before.
    bool ReadChunk();

    platform::FileReader file_;
    std::size_t chunkBytes_;
    std::string buffer_;
    std::size_t filled_ = 0;  // bytes of buffer_ read from the file
    std::size_t whole_ = 0;   // buffer_[0, whole_) holds only whole lines; lines_ reads them
    bool ended_ = false;
    bool endsInsideALine_ = false;
    TextLineReader lines_{std::string_view()};
};
