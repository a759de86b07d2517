#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "parameters/g_database.h"

// Everything a parameter set holds that a read can change, every parameter of its tree in use
// or not: the records, the rows of its lists, its path indexes and what its last read left
// unread. A read that fails half-way (a value the configuration refuses as the index is rebuilt)
// has already changed some of it; a copy through the method's text would put back only the
// parameters in use. GUI thread only.
class ParameterSetSnapshot {
public:
    explicit ParameterSetSnapshot(const Tmethodparameters& set);

    // Puts set, the set the snapshot was taken of, back as it was, then rebuilds its index so
    // that its change handler (the configurator, with the program-wide lists it fills) sees the
    // values again. Rows cut or added since come back or go in place, so no parameter object is
    // freed and the path indexes taken stay valid. Does not throw for a set that rebuilt before.
    void Restore(Tmethodparameters& set) const;

private:
    struct Node;
    struct SetState {
        std::int32_t count = 0;
        std::int32_t fileVersion = 0;
        std::int32_t unreadLines = 0;
        std::vector<UnreadLine> unreadLineList;
        PathIndexList pathIndex;
        std::vector<Node> parameters;
    };
    struct Node {
        p_parrecord working;
        p_parrecord defaults;
        std::string lastError;
        std::vector<SetState> child;  // none or one: the child set's state
    };

    static SetState Take(const Tmethodparameters& set);
    static void Put(const SetState& state, Tmethodparameters& set);

    SetState top_;
};

// Runs load, which reads into set. When it throws, set is put back exactly as it was before and
// the exception goes on to the caller: a method is loaded whole or not at all.
void LoadAllOrNothing(Tmethodparameters& set, const std::function<void()>& load);
