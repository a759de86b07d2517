#include "data/text_lines.h"

#include <algorithm>
#include <span>

bool TextLineReader::Next(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    if (lf_ < pos_) lf_ = text_.find('\n', pos_);
    if (cr_ < pos_) cr_ = text_.find('\r', pos_);
    const std::size_t end = std::min(lf_, cr_);
    if (end == std::string_view::npos) {
        line = text_.substr(pos_);
        pos_ = text_.size();
        return true;
    }
    line = text_.substr(pos_, end - pos_);
    pos_ = end + 1;
    if (text_[end] == '\r' && pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
    return true;
}

FileLineReader::FileLineReader(const std::filesystem::path& path, std::size_t chunkBytes)
    : file_(path), chunkBytes_(std::max<std::size_t>(chunkBytes, 1)) {}

bool FileLineReader::Next(std::string_view& line) {
    while (!lines_.Next(line))
        if (!ReadChunk()) return false;
    return true;
}

bool FileLineReader::ReadChunk() {
    if (ended_) return false;
    const std::size_t carried = filled_ - whole_;
    if (whole_ > 0)
        std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(whole_),
                  buffer_.begin() + static_cast<std::ptrdiff_t>(filled_), buffer_.begin());
    // The unfinished line and the next read share one chunk; the buffer grows only for a line
    // longer than a chunk.
    const std::size_t room = carried < chunkBytes_ ? chunkBytes_ - carried : chunkBytes_;
    if (buffer_.size() < carried + room) buffer_.resize(carried + room);
    const std::size_t n = file_.Read(std::span<char>(buffer_.data() + carried, room));
    filled_ = carried + n;
    const std::string_view text(buffer_.data(), filled_);
    if (n == 0) {
        ended_ = true;
        endsInsideALine_ = carried > 0;
        whole_ = filled_;
    } else {
        // A CR that ends the chunk may be the first half of a CR LF, which is one line end.
        // The carried bytes hold no line end but such a CR at their end, so only the bytes
        // read and that CR are searched: a line longer than many chunks is searched once.
        const std::size_t searched = text.back() == '\r' ? filled_ - 1 : filled_;
        const std::size_t from = carried > 0 ? carried - 1 : 0;
        const std::size_t lastEnd = text.substr(from, searched - from).find_last_of("\r\n");
        whole_ = lastEnd == std::string_view::npos ? 0 : from + lastEnd + 1;
    }
    lines_ = TextLineReader(text.substr(0, whole_));
    return true;
}
