#pragma once

class QKeyEvent;
class QLineEdit;
class QSpinBox;

// A comma typed into a number field is its decimal point, whatever the keyboard or the locale:
// the field gets "." in its place. Dropped, the comma would turn "0,5" into 5. True when the key
// was such a comma and has been typed; the caller then passes the event on to nothing else.
bool TypeCommaAsPoint(QLineEdit& field, QKeyEvent& event);

// Gives a plain line edit whose text is read as a number the rule above, through an event filter
// the field owns.
void TypeCommasAsPoints(QLineEdit& field);

// A whole-number spin box refuses a typed "," or ".", through an event filter the box owns:
// its text goes back to the value it held before this edit, the rest of the typed number is
// ignored until the user edits again (Backspace, Delete, an arrow key, Return, leaving the
// field), and a tooltip at the field says it takes whole numbers. Dropped quietly, as the spin
// box's own check does, the comma would turn "0,5" into 5.
void TypeCommasAsPoints(QSpinBox& box);
