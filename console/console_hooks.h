// The console's part in the run: its start-up, the run-time's text and line
// ends on the screen, the give-back; and the screen of the SCRN device.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/console_services.h"
#include "files/devices.h"
#include "runtime/run_state.h"

namespace teinvox {

struct ConsoleHooks final : RunConsole, ScreenDevice {
  explicit ConsoleHooks(Console& console) : con(console) {}

  // RunConsole
  void start() override;
  void show_text(std::string_view text) override;
  void show_line_end() override;
  void refresh() override;
  void give_back() override;
  // ScreenDevice
  void put_byte(std::uint8_t b) override;
  void put_line_end() override;
  int column() const override;

  Console& con;
};

// Makes the console take part in the run (start-up, the report's text and
// line ends, the give-back) and be the screen of the SCRN device.
void connect_console(ConsoleHooks& hooks);

}  // namespace teinvox
