// A run-time on the fake host with the file services on the fake files.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "files/channel.h"
#include "files/devices.h"
#include "runtime/run_state.h"
#include "support/fake_files.h"
#include "support/fake_host.h"
#include "support/fake_run.h"

namespace teinvox::testing {

// The error the call raises, caught before the run's boundary so that the
// run goes on, or kNone when it raises none.
template <class F>
ErrorCode error_of(Runtime&, F&& call) {
  try {
    call();
  } catch (const RaisedError& f) {
    return f.code;
  }
  return ErrorCode::kNone;
}

// One print statement on the channel: its bytes, then (print_line) the
// line end.
inline void print_bytes(FileServices& fs, std::string_view bytes, std::int16_t channel = 1) {
  select_channel(fs, channel);
  for (unsigned char b : bytes) channel_put_byte(fs, b);
  end_print_statement(fs);
}
inline void print_line(FileServices& fs, std::string_view bytes, std::int16_t channel = 1) {
  select_channel(fs, channel);
  for (unsigned char b : bytes) channel_put_byte(fs, b);
  channel_end_line(fs);
  end_print_statement(fs);
}

// A run-time with no terminal: an ended run writes its report to standard
// output and waits for no key.
inline void detach(FakeHost& host, Runtime& rt) {
  host.detach_terminal();
  rt.host = host.host();
  rt.stdin_redirected = rt.stdout_redirected = true;
  rt.phase = RunPhase::kRunning;
}

class FilesTest : public ::testing::Test {
 protected:
  FilesTest() {
    detach(host, rt);
    register_device_kinds(fs);
    connect_file_services(fs);
  }

  template <class F>
  ErrorCode error_of(F&& call) {
    return testing::error_of(rt, call);
  }

  ErrorCode open_error(std::string_view name, std::int16_t channel = 1) {
    return error_of([&] { open_for_output(fs, name, channel); });
  }

  void print_line(std::string_view bytes, std::int16_t channel = 1) { testing::print_line(fs, bytes, channel); }
  void print_bytes(std::string_view bytes, std::int16_t channel = 1) { testing::print_bytes(fs, bytes, channel); }

  bool is_open(int channel) const { return fs.channels[channel] != nullptr; }

  FakeHost host;
  Runtime rt;
  FakeFiles files;
  FileServices fs{rt, files};
};

}  // namespace teinvox::testing
