#pragma once

#include <cstdint>
#include <functional>
#include <map>

class Tmethodparameter;
class Tmethodparameters;

// The dialogs the parameter grid opens for a list count (by the list's ListType) or a group
// (by its ChildSetType). Each dialog registers its entry here, so the grid builds without
// them and tests register fakes. An entry runs its dialog modally and returns when it is
// closed. GUI thread only; ProgramParameterDialogs().Reset() between tests.
class ParameterDialogs {
public:
    // Called with the set the grid shows and the clicked list-count parameter.
    using ListDialog = std::function<void(Tmethodparameters& set, Tmethodparameter& list)>;
    // Called with the clicked group parameter.
    using GroupDialog = std::function<void(Tmethodparameter& group)>;

    // A later registration of the same type replaces the earlier one.
    void RegisterListDialog(std::uint8_t listType, ListDialog dialog);
    void RegisterGroupDialog(std::uint8_t childSetType, GroupDialog dialog);

    // Runs the dialog of a list count or group parameter; false when none is registered for
    // it (and for every other kind).
    bool Open(Tmethodparameters& set, Tmethodparameter& parameter) const;

    void Reset();

private:
    std::map<std::uint8_t, ListDialog> listDialogs_;
    std::map<std::uint8_t, GroupDialog> groupDialogs_;
};

ParameterDialogs& ProgramParameterDialogs();
