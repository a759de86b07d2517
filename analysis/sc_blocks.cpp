/*
 * Translates element kinds to stored codes and letters, and codes back to kinds, through one
 * table, so a new kind needs its row in kKinds before it can be stored, named or counted.
 * ElementCounters keeps a separate running number for each kind.
 */
#include "analysis/sc_blocks.h"

namespace {

struct KindRow {
    std::uint8_t kind;
    std::string_view letter;
    std::int32_t code;
};

constexpr KindRow kKinds[] = {
    {sc_kind::kR, "R", 1}, {sc_kind::kC, "C", 2}, {sc_kind::kW, "W", 3},
    {sc_kind::kQ, "Q", 4}, {sc_kind::kL, "L", 5}, {sc_kind::kWire, "-", 9},
    {sc_kind::kT, "T", 6}, {sc_kind::kO, "O", 7}, {sc_kind::kG, "G", 8},
};

const KindRow* FindKind(std::uint8_t kind) {
    for (const KindRow& row : kKinds)
        if (row.kind == kind) return &row;
    return nullptr;
}

}  // namespace

std::uint8_t KindFromCode(std::int32_t code) {
    if (code == 10) return sc_kind::kUnchanged;
    for (const KindRow& row : kKinds)
        if (row.code == code) return row.kind;
    return sc_kind::kEmpty;
}

std::int32_t CodeFromKind(std::uint8_t kind) {
    const KindRow* row = FindKind(kind);
    return row ? row->code : 0;
}

std::string_view KindLetter(std::uint8_t kind) {
    const KindRow* row = FindKind(kind);
    return row ? row->letter : std::string_view();
}

std::int32_t ElementCounters::Next(std::uint8_t kind) {
    // The kind serves as an index into the 11 counters, so the size test must come before the
    // increment.
    if (kind == sc_kind::kEmpty || kind == sc_kind::kWire || kind >= counts_.size() ||
        !FindKind(kind))
        return 0;
    return ++counts_[kind];
}
