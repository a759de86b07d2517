#pragma once

class QKeyEvent;
class QLineEdit;

// A comma typed into a number field is its decimal point, whatever the keyboard or the locale:
// the field gets "." in its place. Dropped, the comma would turn "0,5" into 5. True when the key
// was such a comma and has been typed; the caller then passes the event on to nothing else.
bool TypeCommaAsPoint(QLineEdit& field, QKeyEvent& event);

// Gives a plain line edit whose text is read as a number the rule above, through an event filter
// the field owns.
void TypeCommasAsPoints(QLineEdit& field);

class QAbstractSpinBox;

// The same rule for a spin box, through an event filter the box owns. A decimal spin box gets
// its own decimal point for a typed comma. A whole-number spin box refuses a typed "," or ".":
// its text goes back to the value it held before this edit, the rest of the typed number is
// ignored until the user edits again (Backspace, Delete, an arrow key, Return, leaving the
// field), and a tooltip at the field says it takes whole numbers. Dropped quietly, the comma
// would turn "0,5" into 5.
void TypeCommasAsPoints(QAbstractSpinBox& box);
