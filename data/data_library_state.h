#pragma once

#include <cstdint>

// Counters and switches of the data library that the main window keeps in its own settings
// file and that the data code reads and raises: the scan sequence counter, the length of the
// file history and the corrosion-rate unit. The main window loads and saves them; the
// data-handling dialog edits the last two. One object for the program
// (ProgramDataLibraryState()); tests call Reset(). GUI thread only.
class DataLibraryState {
public:
    static constexpr std::int32_t kMinHistoryMaximum = 5;
    static constexpr std::int32_t kMaxHistoryMaximum = 200;

    // Sequence number of the last scan named; the next name takes a higher one.
    std::int32_t Sequencecount() const { return sequencecount_; }
    void SetSequencecount(std::int32_t count) { sequencecount_ = count; }

    // Most records the file history keeps, 5..200; other values are clamped.
    std::int32_t HistoryMaximum() const { return historyMaximum_; }
    void SetHistoryMaximum(std::int32_t count);

    // Corrosion rates in mpy instead of mm/yr.
    bool Inches() const { return inches_; }
    void SetInches(bool on) { inches_ = on; }

    // Counter 0, history maximum 25, Inches off.
    void Reset();

private:
    std::int32_t sequencecount_ = 0;
    std::int32_t historyMaximum_ = 25;
    bool inches_ = false;
};

DataLibraryState& ProgramDataLibraryState();
