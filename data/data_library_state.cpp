/*
 * Hands out scan sequence numbers, from the store when one is set and otherwise from memory, and
 * keeps the history limit in range.
 */
#include "data/data_library_state.h"

#include <algorithm>
#include <limits>

#include "platform/errors.h"

std::int32_t NextSequencecount(std::int32_t count) {
    if (count == std::numeric_limits<std::int32_t>::max())
        throw platform::OverflowError("sequence number overflow");
    return count + 1;
}

std::int32_t DataLibraryState::RaiseSequencecount() {
    // The member changes only after the call returns, so an overflow exception leaves the old
    // number.
    sequencecount_ =
        store_ != nullptr ? store_->KeepRaised(sequencecount_) : NextSequencecount(sequencecount_);
    return sequencecount_;
}

void DataLibraryState::SetHistoryMaximum(std::int32_t count) {
    historyMaximum_ = std::clamp(count, kMinHistoryMaximum, kMaxHistoryMaximum);
}

void DataLibraryState::Reset() { *this = DataLibraryState(); }

DataLibraryState& ProgramDataLibraryState() {
    static DataLibraryState state;
    return state;
}
