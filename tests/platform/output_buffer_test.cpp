#include "platform/output_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/atomic_file_writer.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::AtomicFileWriter;
using platform::OutputBuffer;

TEST(OutputBuffer, AFileGetsWhatAStringWouldHoldWithEarlierBytesReplaced) {
    // Fills the buffer to the spill size exactly when "ab" is appended, so that the field
    // "abcd" lies half in the file and half in the buffer when it is replaced.
    const std::string filler(OutputBuffer::kSpillBytes - 6, '.');
    const auto write = [&](OutputBuffer& out) {
        const std::uint64_t start = out.Position();
        out.Text() += "size";  // known at the end only
        out.Text() += filler;
        out.Text() += "ab";
        out.Spill();
        out.Text() += "cd";
        out.Overwrite(start + 4 + filler.size(), "ABCD");
        out.Text() += "tail";
        out.Overwrite(start, "0042");
        out.Overwrite(out.Position() - 2, "IL");
        out.Spill();  // far from full: nothing goes out
    };
    const std::string expected = "0042" + filler + "ABCDtaIL";

    std::string text = "kept";
    OutputBuffer inMemory(text);
    write(inMemory);
    EXPECT_TRUE(text == "kept" + expected);

    const TempDir dir;
    AtomicFileWriter file(dir / "out.bin");
    file.Write("head");
    OutputBuffer toFile(file);
    write(toFile);
    EXPECT_EQ(file.Size(), 4 + OutputBuffer::kSpillBytes);  // the first part went out
    toFile.Finish();
    file.Commit();
    EXPECT_TRUE(ReadBytes(dir / "out.bin") == "head" + expected);
}

}  // namespace
