#include "parameters/set_snapshot.h"

#include <exception>

ParameterSetSnapshot::ParameterSetSnapshot(const Tmethodparameters& set) : top_(Take(set)) {}

void ParameterSetSnapshot::Restore(Tmethodparameters& set) const {
    Put(top_, set);
    try {
        set.RebuildIndex();
    } catch (const std::exception&) {
        // The values are back; a handler that refuses them refused them before the read too.
    }
    // The rebuild may have recomputed what the records hold (the in-use flags of the
    // configurator); they are the values taken, and the index the one taken with them.
    Put(top_, set);
}

ParameterSetSnapshot::SetState ParameterSetSnapshot::Take(const Tmethodparameters& set) {
    SetState state;
    state.count = set.Count();
    state.fileVersion = set.FileVersion;
    state.unreadLines = set.UnreadLines;
    state.unreadLineList = set.UnreadLineList;
    state.pathIndex = set.PathIndex;
    state.parameters.reserve(static_cast<std::size_t>(state.count));
    for (std::int32_t i = 1; i <= state.count; ++i) {
        const Tmethodparameter& parameter = *set.Parameters.Items(i);
        Node node{parameter.Working, parameter.Default, parameter.LastError, {}};
        if (parameter.ChildSet) node.child.push_back(Take(*parameter.ChildSet));
        state.parameters.push_back(std::move(node));
    }
    return state;
}

void ParameterSetSnapshot::Put(const SetState& state, Tmethodparameters& set) {
    if (set.Count() != state.count) {
        // A list grows by whole rows with their child sets, and cut rows stay as spares.
        auto* list = dynamic_cast<Tdynamiclistparameters*>(&set);
        if (list != nullptr && list->ColCount() > 0)
            list->SetCount(state.count / list->ColCount());
        else
            set.Parameters.SetCount(state.count);
    }
    for (std::int32_t i = 1; i <= state.count; ++i) {
        const Node& node = state.parameters[static_cast<std::size_t>(i - 1)];
        Tmethodparameter& parameter = set.Param(i);
        parameter.Working = node.working;
        parameter.Default = node.defaults;
        parameter.LastError = node.lastError;
        if (!node.child.empty() && parameter.ChildSet) Put(node.child.front(), *parameter.ChildSet);
    }
    set.FileVersion = state.fileVersion;
    set.UnreadLines = state.unreadLines;
    set.UnreadLineList = state.unreadLineList;
    set.PathIndex = state.pathIndex;
}

void LoadAllOrNothing(Tmethodparameters& set, const std::function<void()>& load) {
    const ParameterSetSnapshot before(set);
    try {
        load();
    } catch (...) {
        before.Restore(set);
        throw;
    }
}
