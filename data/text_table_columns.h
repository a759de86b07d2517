#pragma once

#include <string>
#include <vector>

class TD_result;

// What a result's three stored columns hold, named with their units ("E/V", "I/A") for the
// header of its text table. The sweeps store the set value, the measured signal and the other
// signal as measured (the second working electrode's current on a bipotentiostat); an impedance
// result stores Z', Z'' and the frequency. Empty for the techniques whose columns are not named
// here: their table has no header rather than a wrong one.
std::vector<std::string> StoredColumnNames(TD_result& result);
