#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class AtomicFileWriter;

// The bytes of one output as they are made: either kept whole in a string, or sent to a file
// in pieces through one reused buffer, so that a large output never needs its whole image in
// memory. Writers append to Text() and call Spill() wherever a piece may go out; positions
// count from the start of the output (of the string, when it is one) whichever way it goes.
// One thread at a time.
class OutputBuffer {
public:
    // The most the buffer holds before Spill() sends it to the file: small enough to stay in
    // the processor's cache while it is filled, large enough that a write's cost is spread
    // over many lines.
    static constexpr std::size_t kSpillBytes = 256 * 1024;
    // What a writer may append between two Spill() calls without making the buffer grow.
    static constexpr std::size_t kPieceBytes = 16 * 1024;

    // Appends to text, which keeps everything; not owned.
    explicit OutputBuffer(std::string& text);
    // Writes to file whenever Spill() finds kSpillBytes held, the rest at Finish(); not owned.
    explicit OutputBuffer(AtomicFileWriter& file);
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;

    // Where to append; what it holds before the writer's first byte stays.
    std::string& Text() { return *text_; }
    // Sends what is held to the file when it is enough; a string keeps it.
    void Spill() {
        if (file_ != nullptr && text_->size() >= kSpillBytes) WriteOut();
    }
    // Makes room for about n more bytes in a string, growing it at least twofold, so that a
    // long output kept whole is not copied again and again as it grows. Nothing for a file,
    // whose buffer has its size from the start.
    void Expect(std::size_t n);
    // Bytes of the output so far.
    std::uint64_t Position() const { return written_ + text_->size(); }
    // Replaces bytes already appended from position on, held or already in the file.
    void Overwrite(std::uint64_t position, std::string_view bytes);
    // Sends the rest to the file (nothing for a string). Throws FileError as the file does.
    void Finish();

private:
    void WriteOut();

    std::string own_;  // the buffer in front of a file
    std::string* text_;
    AtomicFileWriter* file_ = nullptr;
    std::uint64_t written_ = 0;  // bytes already in the file
};

}  // namespace platform
