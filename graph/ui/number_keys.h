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
