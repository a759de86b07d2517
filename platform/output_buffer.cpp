/*
 * Splits an output at written_: bytes before it have gone to the file, and the byte at a later
 * position sits in the text at index position - written_. For a string written_ stays 0, so both
 * counts agree.
 */
#include "platform/output_buffer.h"

#include <algorithm>
#include <cassert>

#include "platform/atomic_file_writer.h"

namespace platform {

OutputBuffer::OutputBuffer(std::string& text) : text_(&text) {}

OutputBuffer::OutputBuffer(AtomicFileWriter& file) : text_(&own_), file_(&file) {
    own_.reserve(kSpillBytes + kPieceBytes);
    written_ = file.Size();
}

void OutputBuffer::Expect(std::size_t n) {
    if (file_ != nullptr) return;
    const std::size_t needed = text_->size() + n;
    if (needed > text_->capacity()) text_->reserve(std::max(needed, 2 * text_->capacity()));
}

void OutputBuffer::Overwrite(std::uint64_t position, std::string_view bytes) {
    assert(position + bytes.size() <= Position());
    // The range may straddle the border: with written_ 100, 8 bytes at 96 put 4 in the file and 4
    // at the start of the text.
    if (position < written_) {
        const std::size_t inFile =
            static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), written_ - position));
        file_->WriteAt(position, bytes.substr(0, inFile));
        bytes.remove_prefix(inFile);
        position += inFile;
    }
    std::copy(bytes.begin(), bytes.end(), text_->begin() + (position - written_));
}

void OutputBuffer::Finish() {
    if (file_ != nullptr) WriteOut();
}

void OutputBuffer::WriteOut() {
    file_->Write(*text_);
    written_ += text_->size();
    text_->clear();
}

}  // namespace platform
