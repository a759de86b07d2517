/*
 * Gives access to the row list behind a list parameter, with columns and rows numbered from 1.
 * Column lookups go through the template, and the index found there also addresses the cells of
 * each row.
 */
#include "parameters/list_parameter.h"

#include <stdexcept>
#include <string>

#include "parameters/g_database.h"

Tdynamiclistparameters& ChildList(Tmethodparameter& listParameter) {
    // The cast gives null for a missing child set as well as for one of another type, so both
    // throw.
    auto* list = dynamic_cast<Tdynamiclistparameters*>(listParameter.ChildSet.get());
    if (list == nullptr)
        throw std::logic_error("list parameter '" + listParameter.Working.Name +
                               "' has no row list");
    return *list;
}

void ResizeListParameter(Tmethodparameter& listParameter, std::int32_t rows) {
    Tdynamiclistparameters& list = ChildList(listParameter);
    list.SetCount(rows);
    // Keeps the parameter's own row count equal to the list's; level_list_rules.cpp reads both.
    listParameter.Working.Rows = rows;
    list.RebuildIndex();
}

std::int32_t ColumnIndex(Tdynamiclistparameters& list, std::string_view column) {
    for (std::int32_t c = 1; c <= list.ColCount(); ++c)
        if (list.Template.Items(c)->Working.Name == column) return c;
    return 0;
}

void ForEachColumnRecord(Tdynamiclistparameters& list, std::string_view column,
                         const std::function<void(p_parrecord&)>& change) {
    const std::int32_t c = ColumnIndex(list, column);
    if (c == 0) return;
    // The template must come first: ApplyLevelTimeLimits tells it from the rows by call order.
    change(list.Template.Items(c)->Working);
    for (std::int32_t r = 1; r <= list.RowCount(); ++r) change(list.Items(c, r).Working);
}
