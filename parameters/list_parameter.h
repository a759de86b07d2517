#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

class Tdynamiclistparameters;
class Tmethodparameter;
struct p_parrecord;

// Helpers of the list dialogs, which edit a list-count parameter's child list in place.
// GUI thread only.

// The child list of a list-count parameter. Throws std::logic_error when it has none (a list
// count is always made with one).
Tdynamiclistparameters& ChildList(Tmethodparameter& listParameter);

// Resizes the child list to rows (new rows from the column templates), makes the parameter's
// count follow and rebuilds the list's path index.
void ResizeListParameter(Tmethodparameter& listParameter, std::int32_t rows);

// 1-based column of the template column named column; 0 when there is none.
std::int32_t ColumnIndex(Tdynamiclistparameters& list, std::string_view column);

// Calls change for the working record of the template column named column and of that
// column's cell in every row; nothing when no column has that name.
void ForEachColumnRecord(Tdynamiclistparameters& list, std::string_view column,
                         const std::function<void(p_parrecord&)>& change);
