/*
 * Turns packed point records back into x, y and z by predicting each column's mantissa as its last
 * one plus its last step and adding the stored residual. Records must be taken in the order
 * written, since each moves the columns on; Restart sets the columns from a point that came
 * another way.
 */
#include "data/run_journal_points.h"

namespace journal_points {

namespace {

std::size_t ValueBytes(unsigned code) {
    return code == kWholeImage ? platform::kExtendedBytes : code;
}

// The column's value from its bytes at in; column moves on to it.
long double TakeValue(ColumnState& column, unsigned code, const std::uint8_t* in) {
    if (code == kWholeImage) {
        const platform::ExtendedWords words = platform::WordsOf(in);
        // Step 0 predicts the same mantissa again for the next value.
        column = {words.mantissa, words.signAndExponent, 0};
        return platform::ReadExtended(in);
    }
    std::uint64_t zigzag = 0;
    for (unsigned i = 0; i < code; ++i) zigzag |= std::uint64_t{in[i]} << (8 * i);
    // Undoes the zigzag: 3 gives -2, so mantissa 100 with step 10 becomes 108, and the step 8.
    // Unsigned wraparound carries the negative residuals. Code 0 reads no bytes and takes the
    // prediction as it is.
    const std::uint64_t residual = zigzag >> 1 ^ (0 - (zigzag & 1));
    const std::uint64_t mantissa = column.mantissa + column.step + residual;
    column.step = mantissa - column.mantissa;
    column.mantissa = mantissa;
    return platform::ExtendedOf({mantissa, column.signAndExponent});
}

}  // namespace

PointUnpacker::Result PointUnpacker::Take(const std::uint8_t* in, std::size_t available,
                                          JournalPoint& point, std::size_t& length) {
    if (available < 2) return Result::CutOff;
    const unsigned codes[3] = {in[0] & 0x0Fu, in[1] & 0x0Fu, unsigned{in[1]} >> 4};
    length = 2;
    for (const unsigned code : codes) {
        if (code > kWholeImage) return Result::Broken;
        length += ValueBytes(code);
    }
    // Checked before any column moves, so a cut-off or broken record leaves the predictions
    // untouched.
    if (available < length) return Result::CutOff;
    const std::uint8_t* at = in + 2;
    for (std::size_t k = 0; k < 3; ++k) {
        point[k] = TakeValue(columns_[k], codes[k], at);
        at += ValueBytes(codes[k]);
    }
    return Result::Point;
}

void PointUnpacker::Restart(const JournalPoint& point) {
    std::uint8_t images[3][platform::kExtendedBytes];
    for (std::size_t k = 0; k < point.size(); ++k) platform::WriteExtended(point[k], images[k]);
    journal_points::Restart(columns_, {images[0], images[1], images[2]});
}

}  // namespace journal_points
