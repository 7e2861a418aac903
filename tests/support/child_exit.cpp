/*
 * Ends the process through _exit, so unflushed stdio output is lost.
 */
#include "support/child_exit.h"

#include <unistd.h>

namespace teinvox::testing {

void end_child(int code) { ::_exit(code); }

}  // namespace teinvox::testing
