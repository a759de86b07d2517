#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "parameters/g_database.h"

// Row builders for the descriptor tables, so that each table reads one parameter per line
// in the columns name, Id, HelpId, default, limits, unit, format. Only the table files
// include this header.
namespace parameter_table_rows {

// One descriptor row: visible, in use, level 0 and without children until a modifier says
// otherwise.
class Row {
public:
    Row(std::string name, std::int32_t id, std::int32_t helpId, ParameterKind kind) {
        record_.Name = std::move(name);
        record_.Id = id;
        record_.HelpId = helpId;
        record_.Kind = kind;
        record_.InUse = true;
        record_.Visible = true;
    }

    Row&& Hidden() && {
        record_.Visible = false;
        return std::move(*this);
    }
    Row&& NotInUse() && {
        record_.InUse = false;
        return std::move(*this);
    }
    Row&& Level(std::int32_t level) && {
        record_.Level = level;
        return std::move(*this);
    }
    // Child set of the given set type.
    Row&& Child(std::uint8_t setType) && {
        record_.HasChildren = true;
        record_.ChildSetType = setType;
        return std::move(*this);
    }
    // Child dynamic list of the list type the list count names.
    Row&& ListChild() && { return std::move(*this).Child(kDynamicListSetType); }
    // Display unit prefixes; float values and limits stay in base units.
    Row&& Milli() && {
        record_.Prefix = -1;
        return std::move(*this);
    }
    Row&& Micro() && {
        record_.Prefix = -2;
        return std::move(*this);
    }

    operator p_parrecord() && { return std::move(record_); }

    p_parrecord& Record() { return record_; }

private:
    p_parrecord record_;
};

// Value, limits in base units, unit without prefix, display format.
inline Row Float(std::string name, std::int32_t id, std::int32_t helpId, double value, double min,
                 double max, std::string units, std::string format) {
    Row row(std::move(name), id, helpId, ParameterKind::Float);
    p_parrecord& r = row.Record();
    r.Value = value;
    r.Min = min;
    r.Max = max;
    r.Units = std::move(units);
    r.Format = std::move(format);
    return row;
}

inline Row Integer(std::string name, std::int32_t id, std::int32_t helpId, std::int32_t value,
                   std::int32_t min, std::int32_t max, std::string units = {}) {
    Row row(std::move(name), id, helpId, ParameterKind::Integer);
    p_parrecord& r = row.Record();
    r.IntValue = value;
    r.IntMin = min;
    r.IntMax = max;
    r.Units = std::move(units);
    return row;
}

inline Row Boolean(std::string name, std::int32_t id, std::int32_t helpId, bool flag) {
    Row row(std::move(name), id, helpId, ParameterKind::Boolean);
    row.Record().Flag = flag;
    return row;
}

inline Row String(std::string name, std::int32_t id, std::int32_t helpId, std::string text) {
    Row row(std::move(name), id, helpId, ParameterKind::String);
    row.Record().Text = std::move(text);
    return row;
}

// Program-wide choice list listId and the 0-based selected item.
inline Row Choice(std::string name, std::int32_t id, std::int32_t helpId, std::uint8_t listId,
                  std::int32_t index) {
    Row row(std::move(name), id, helpId, ParameterKind::Choice);
    row.Record().ListId = listId;
    row.Record().Index = index;
    return row;
}

// Rows of the child dynamic list and its list type.
inline Row ListCount(std::string name, std::int32_t id, std::int32_t helpId, std::int32_t rows,
                     std::uint8_t listType, std::string units = {}) {
    Row row(std::move(name), id, helpId, ParameterKind::ListCount);
    p_parrecord& r = row.Record();
    r.Rows = rows;
    r.ListType = listType;
    r.Units = std::move(units);
    return row;
}

// Stands for its child set, which a dialog edits.
inline Row Group(std::string name, std::int32_t id, std::int32_t helpId) {
    return Row(std::move(name), id, helpId, ParameterKind::Group);
}

// Tables defined in the other table files.
std::span<const p_parrecord> MainMethodTable();
// Method sections, options, batch lines and mixed-mode stages: every set type that is not
// the main set, a results or analysis set or a service test; empty for the others.
std::span<const p_parrecord> MethodSectionTable(std::uint8_t setType);
std::span<const p_parrecord> ProcessEndpointTable();
std::span<const p_parrecord> EcnDcTable();
std::span<const p_parrecord> CorrosionResultTable();

}  // namespace parameter_table_rows
