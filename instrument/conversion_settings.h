#pragma once

// Program-wide settings that the conversion rules read: the AC amplitude factor. (The micro
// flag of the range names is platform::MicroSign, shared with the graph.) One object for the
// program (Program()); tests set the values they need and call Reset() afterwards. GUI thread
// only.
class ConversionSettings {
public:
    // Start state: ACfactor 1.
    ConversionSettings();

    static ConversionSettings& Program();

    // Multiplier of the instrument's AC amplitude full scale, from the settings file.
    long double ACfactor() const { return acFactor_; }
    void SetACfactor(long double factor) { acFactor_ = factor; }

    // Back to the start state.
    void Reset();

private:
    long double acFactor_ = 1.0L;
};
