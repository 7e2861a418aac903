// What show asks of the terminal it writes to.
#pragma once

namespace teinvox {

// The width in columns of the terminal on this descriptor; 0 when it is not
// a terminal or does not say.
int terminal_columns(int fd);

}  // namespace teinvox
