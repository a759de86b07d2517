#pragma once

#include <cstdint>

// Where the scan sequence counter is kept for every program on one folder, so that no two of
// them hand out one number. The main window implements it over its settings file.
class ISequenceStore {
public:
    virtual ~ISequenceStore() = default;
    // The number after the higher of known and the count kept, kept before it is returned.
    // When it cannot be kept, the failure is reported and the number still returned. Throws
    // platform::OverflowError "sequence number overflow" at the top of the range.
    virtual std::int32_t KeepRaised(std::int32_t known) = 0;
};

// count + 1; throws platform::OverflowError "sequence number overflow" at the top of the range.
std::int32_t NextSequencecount(std::int32_t count);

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
    // Raises the counter, through the store when one is set, and returns it. Throws
    // platform::OverflowError "sequence number overflow" at the top of the range.
    std::int32_t RaiseSequencecount();
    // Not owned; the store unsets itself before it goes. Null: the counter lives in memory.
    void SetSequenceStore(ISequenceStore* store) { store_ = store; }
    ISequenceStore* SequenceStore() const { return store_; }

    // Most records the file history keeps, 5..200; other values are clamped.
    std::int32_t HistoryMaximum() const { return historyMaximum_; }
    void SetHistoryMaximum(std::int32_t count);

    // Corrosion rates in mpy instead of mm/yr.
    bool Inches() const { return inches_; }
    void SetInches(bool on) { inches_ = on; }

    // Counter 0 in memory, history maximum 25, Inches off.
    void Reset();

private:
    std::int32_t sequencecount_ = 0;
    ISequenceStore* store_ = nullptr;
    std::int32_t historyMaximum_ = 25;
    bool inches_ = false;
};

DataLibraryState& ProgramDataLibraryState();
