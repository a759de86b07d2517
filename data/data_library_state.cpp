#include "data/data_library_state.h"

#include <algorithm>

void DataLibraryState::SetHistoryMaximum(std::int32_t count) {
    historyMaximum_ = std::clamp(count, kMinHistoryMaximum, kMaxHistoryMaximum);
}

void DataLibraryState::Reset() { *this = DataLibraryState(); }

DataLibraryState& ProgramDataLibraryState() {
    static DataLibraryState state;
    return state;
}
