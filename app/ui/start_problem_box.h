#pragma once

#include <string>

// Why the program cannot start, in a modal error box titled with the program's name: a user
// who started it from the desktop sees no terminal. Returns when the box is closed, by the
// user or by CloseActiveModal. GUI thread only.
void ShowStartProblem(const std::string& text);

// Closes the modal box or dialog that is up, as Escape would, so that a start that waits for
// an answer goes on (or ends). Nothing when none is up.
void CloseActiveModal();
