/*
 * Opens channels on device names through fake host, file and screen objects, then checks the error
 * raised or the bytes that come out. The fixture registers the device kinds and turns a raised
 * error into a code, so a refused open can be compared like a value. The output tests open a
 * channel, select it, put bytes, end the line and the statement, and compare the text collected by
 * the fake stream or screen.
 */
#include <gtest/gtest.h>

#include "files/files_fixture.h"
#include "support/test_names.h"

namespace teinvox::testing {
namespace {

using enum ErrorCode;

struct DeviceCase {
  std::string name;
  ErrorCode error;  // kNone: the device opens
};

// Each row runs on a fresh fixture, so channel 1 starts closed and no earlier row can cause its
// error.
class DeviceNames : public FilesTest, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(DeviceNames, OpenOrRaise) {
  const DeviceCase& c = GetParam();
  EXPECT_EQ(open_error(c.name), c.error) << c.name;
  // A refused open must also leave the channel's slot empty.
  EXPECT_EQ(is_open(1), c.error == kNone) << c.name;
  EXPECT_TRUE(files.log.empty()) << c.name << " reached the host's files";
}

// For LPT and COM the text after the colon picks the error: "lpt2:bin" gets as far as
// kDeviceUnavailable, while "lpt2:bin.bas" stops at kBadFileName. Case and outer blanks do not
// count, as "  BiN  " shows.
INSTANTIATE_TEST_SUITE_P(
    Table, DeviceNames,
    ::testing::Values(DeviceCase{"SCRN:.bas", kNone}, DeviceCase{"scrn:.bas", kNone}, DeviceCase{"ScRn:anything", kNone},
                      DeviceCase{"CONS:.bas", kNone}, DeviceCase{"cons:", kNone},
                      DeviceCase{"CONS:*.bas", kNone},  // device names are not checked for wildcards
                      DeviceCase{"LPT1:.bas", kBadFileName}, DeviceCase{"lpt2:bin.bas", kBadFileName}, DeviceCase{"LPT3:x", kBadFileName},
                      DeviceCase{"lpt2:bin", kDeviceUnavailable}, DeviceCase{"LPT1:  BiN  ", kDeviceUnavailable}, DeviceCase{"LPT1:", kDeviceUnavailable},
                      DeviceCase{"COM1:.bas", kBadFileName}, DeviceCase{"com2:9600.bas", kBadFileName}, DeviceCase{"COM1:x", kBadFileName},
                      DeviceCase{"COM1:9600,n,8,1", kDeviceUnavailable}, DeviceCase{"KYBD:.bas", kBadFileMode}, DeviceCase{"kybd:", kBadFileMode},
                      DeviceCase{"PIPE:.bas", kDeviceUnavailable}),
    named_by([](const DeviceCase& c) { return c.name; }));

TEST_F(FilesTest, NamesLikeDevicesAreDiskNames) {
  for (const char* name : {"com3:.bas", "lpt4:.bas", "scr:.bas"}) {
    EXPECT_EQ(open_error(name), kBadFileName) << name;
  }
}

TEST_F(FilesTest, DeviceNameChecksTheChannelFirst) {
  open_for_output(fs, "CONS:.bas", 1);
  EXPECT_EQ(open_error("SCRN:.bas", 1), kFileAlreadyOpen);
  EXPECT_EQ(open_error("SCRN:.bas", 0), kBadFileNameOrNumber);
  // PIPE on a usable channel gives kDeviceUnavailable, so this code shows that the number is
  // tested before the device.
  EXPECT_EQ(open_error("PIPE:.bas", 300), kBadFileNameOrNumber);
}

TEST_F(FilesTest, SerialPortOpenOnAnotherChannelIs55BeforeItsOptions) {
  // No option lets COM1 open on this host, so the open port is put in place.
  auto port = std::make_unique<Channel>();
  port->number = 4;
  port->kind = ChannelKind::kDevice;
  port->device_name = "COM1";
  port->device = fs.kinds.at("COM1");
  // The slot index must match the port's number. Channel 1 stays free, so the next error can come
  // only from the port being in use.
  fs.channels[4] = std::move(port);
  // With the port closed, ".bas" gives kBadFileName, as in the table.
  EXPECT_EQ(open_error("COM1:.bas"), kFileAlreadyOpen);
  EXPECT_EQ(open_error("COM2:.bas"), kBadFileName);
}

// Stands outside FilesTest because that fixture's constructor registers the device kinds.
TEST(DeviceKinds, UnregisteredDeviceIsNotAvailable) {
  FakeHost host;
  host.detach_terminal();
  Runtime rt;
  rt.host = host.host();
  FakeFiles files;
  FileServices fs(rt, files);
  try {
    open_for_output(fs, "SCRN:.bas", 1);
    FAIL() << "opened without a kind";
  } catch (const RaisedError& f) {
    EXPECT_EQ(f.code, ErrorCode::kDeviceUnavailable);
  }
}

TEST_F(FilesTest, ConsWritesStandardOutputWithoutFF) {
  open_for_output(fs, "CONS:.bas", 1);
  select_channel(fs, 1);
  EXPECT_EQ(channel_width(fs), 255);
  // The literal is split because a hex escape takes every hex digit after it, and "b" is one.
  for (unsigned char b : std::string("a\xFF" "b")) channel_put_byte(fs, b);
  EXPECT_EQ(host.streams.out, "ab") << "each byte goes out at once";
  FakeRunConsole console;
  rt.console = &console;
  // Columns count from 1 and the dropped FF byte does not advance them: 1 + 2 = 3.
  EXPECT_EQ(channel_column(fs), 3);
  channel_end_line(fs);
  EXPECT_EQ(channel_column(fs), 1);
  end_print_statement(fs);
  EXPECT_EQ(console.refreshes, 1) << "what reached the screen model is shown at the statement end";
  print_line("10 screen 13");
  close_channel(fs, 1);
  EXPECT_EQ(host.streams.out, "ab\r\n10 screen 13\r\n") << hex(host.streams.out);
  EXPECT_FALSE(is_open(1));
}

TEST_F(FilesTest, ConsOnAStandardOutputThatRefusesIsADeviceError) {
  // A full device or a closed pipe: the program would be lost unreported.
  open_for_output(fs, "CONS:.bas", 1);
  // Set after the open, so that the error comes from the print.
  host.streams.refuse_out = true;
  EXPECT_EQ(error_of([&] { print_line("screen 13"); }), kDeviceIo);
}

// The screen as SCRN writes it: its bytes, "<NL>" for each new line.
struct FakeScreen : ScreenDevice {
  std::string shown;
  // Counts from 1 and never wraps, so "r=1" leaves it at 4.
  int at = 1;
  void put_byte(std::uint8_t b) override {
    shown += static_cast<char>(b);
    ++at;
  }
  void put_line_end() override {
    shown += "<NL>";
    at = 1;
  }
  int column() const override { return at; }
};

TEST_F(FilesTest, ScrnGoesToTheScreen) {
  FakeScreen screen;
  FakeRunConsole console;
  fs.screen = &screen;
  rt.console = &console;
  std::string& shown = screen.shown;
  int& refreshes = console.refreshes;

  open_for_output(fs, "scrn:.bas", 1);
  select_channel(fs, 1);
  EXPECT_EQ(channel_width(fs), 80);
  for (unsigned char b : std::string("r=1")) channel_put_byte(fs, b);
  EXPECT_EQ(channel_column(fs), 4);
  channel_end_line(fs);
  // Ending the line does not refresh; only the statement's end does.
  EXPECT_EQ(refreshes, 0);
  end_print_statement(fs);
  EXPECT_EQ(refreshes, 1) << "the statement's bytes must be shown when it ends";
  close_channel(fs, 1);
  EXPECT_EQ(shown, "r=1<NL>");
  EXPECT_TRUE(host.streams.out.empty());
}

// fs.screen is not set here, so the line ends as CR LF on standard output, with its trailing blank
// kept.
TEST_F(FilesTest, ScrnWithoutAScreenWritesStandardOutput) {
  open_for_output(fs, "SCRN:.bas", 1);
  print_line("for z= 1  to  256 ");
  close_channel(fs, 1);
  EXPECT_EQ(host.streams.out, "for z= 1  to  256 \r\n");
}

}  // namespace
}  // namespace teinvox::testing
