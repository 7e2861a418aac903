// The console services as the wizard uses them: print_item and the screen
// statements (console/print.h), read_input (console/line_input.h), and the
// console's record with its part in the run (console/console_services.h).
#pragma once

#include "console/console_services.h"
#include "console/line_input.h"
#include "console/print.h"
