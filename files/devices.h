// The device kinds that device names reach (SCRN, CONS, LPT1-3, COM1, COM2,
// KYBD); PIPE has none. Registered once, before the process entry runs.
#pragma once

#include "files/files.h"

namespace teinvox {

void register_device_kinds(FileServices& fs);

}  // namespace teinvox
