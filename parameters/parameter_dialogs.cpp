/*
 * Keeps two maps from a type number to a callable, and lets Open pick the map by parameter kind
 * and run the entry found.
 */
#include "parameters/parameter_dialogs.h"

#include <utility>

#include "parameters/g_database.h"

// Moves the callable in, so the map holds its own.
void ParameterDialogs::RegisterListDialog(std::uint8_t listType, ListDialog dialog) {
    listDialogs_[listType] = std::move(dialog);
}

void ParameterDialogs::RegisterGroupDialog(std::uint8_t childSetType, GroupDialog dialog) {
    groupDialogs_[childSetType] = std::move(dialog);
}

bool ParameterDialogs::Open(Tmethodparameters& set, Tmethodparameter& parameter) const {
    if (parameter.Working.Kind == ParameterKind::ListCount) {
        const auto found = listDialogs_.find(parameter.Working.ListType);
        // An entry can exist yet hold an empty std::function, and calling that would throw
        // std::bad_function_call.
        if (found == listDialogs_.end() || !found->second) return false;
        // A copy: the dialog may register or reset entries while it runs.
        const ListDialog dialog = found->second;
        dialog(set, parameter);
        return true;
    }
    if (parameter.Working.Kind == ParameterKind::Group) {
        const auto found = groupDialogs_.find(parameter.Working.ChildSetType);
        if (found == groupDialogs_.end() || !found->second) return false;
        // Copied for the same reason as above: replacing the entry mid-call would destroy the
        // running callable.
        const GroupDialog dialog = found->second;
        dialog(parameter);
        return true;
    }
    return false;
}

void ParameterDialogs::Reset() {
    listDialogs_.clear();
    groupDialogs_.clear();
}

ParameterDialogs& ProgramParameterDialogs() {
    // Built on the first call, then shared by all callers.
    static ParameterDialogs dialogs;
    return dialogs;
}
