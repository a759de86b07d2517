#pragma once

class QDialog;

// Enter in one of the dialog's fields takes what was typed there and clicks no button. In a
// method dialog each button changes the method at once, and there is no Cancel to undo it; in a
// window that drives the instrument a command runs only from its own button. Call it once the
// dialog's buttons exist; a button made later needs its own setAutoDefault(false).
void KeepEnterFromButtons(QDialog& dialog);
