#pragma once

#include <QString>

// The windows of other programs on the operator's desktop. On X11 the window manager owns
// them: a program may only ask it to bring one forward (the EWMH active-window request), and
// the manager may refuse or not be there at all. Nothing here raises or waits for an answer.
namespace desktop {

// Asks the window manager of the display in DISPLAY to activate the top-level window whose
// title is exactly `titulo` (the first of its list that has it), as a pager does on the
// user's behalf. True when the request went; false when there is no X display, no manager
// that lists its windows, or no such window. Any thread may call it: each call has a
// connection of its own.
bool ativajanela(const QString &titulo);

} // namespace desktop
