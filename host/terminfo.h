// The terminal's own control sequences, from its terminfo description.
#pragma once

#include "console/terminal_sequences.h"

namespace teinvox {

// The sequences that the description of terminal type `term` gives (TERM;
// nullptr or empty: none), looked up in the usual terminfo directories. A
// type without a description gets the xterm set, without bce.
TerminalSequences terminal_sequences(const char* term);
// The same for the TERM of the process's environment; inside tmux or screen
// (TMUX, STY) without bce, as those fill new rows in their default colours.
TerminalSequences terminal_sequences_from_environment();

}  // namespace teinvox
