#include "console/run_services.h"

#include "files/devices.h"

namespace teinvox {

RunServices::RunServices(Runtime& rt, HostFiles& files) : fs(rt, files), con(rt, fs), hooks(con) {
  register_device_kinds(fs);  // the device kinds exist before the entry runs
  connect_file_services(fs);
  connect_console(hooks);
}

}  // namespace teinvox
