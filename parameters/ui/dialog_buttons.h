#pragma once

class QDialog;

// Enter in one of a method dialog's fields takes what was typed there and clicks no button:
// each button of these dialogs changes the method at once, and there is no Cancel to undo it.
void KeepEnterFromButtons(QDialog& dialog);
