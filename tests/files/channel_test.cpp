/*
 * Runs the file channels against a fake host, from opening by name through buffered writing to the
 * close. A print statement selects a channel, puts bytes into its 512-byte buffer and ends, after
 * which no channel is current; the fake logs the host calls and the size of each write, and the
 * tests compare both exactly. Some tests send the same text by two routes, whole and in small
 * pieces, and demand the same host calls and channel state from both. The rest cover refusals by
 * the host, the end of the run and character devices.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "files/files_fixture.h"
#include "support/test_names.h"

namespace teinvox::testing {
namespace {

using enum ErrorCode;

using Sizes = std::vector<std::size_t>;

// The names stand in the order of the HostRefusal values, which index the table, so a value added
// there needs its name at the same position. They appear in test names and messages.
std::string refusal_name(HostRefusal r) {
  static constexpr const char* kNames[] = {"none", "not found", "no path", "access", "sharing", "no handle",
                                           "no room", "too large", "exists", "hardware", "no device", "other"};
  return kNames[static_cast<std::size_t>(r)];
}

// Letters in cycles of 26. As 512 is no multiple of 26 (19 * 26 + 18), two neighbouring 512-byte
// blocks start on different letters, and a lost, doubled or swapped block changes the text.
std::string bytes_of(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
  return s;
}

// --- Opening -------------------------------------------------------------

struct OpenCase {
  const char* what;
  std::string name;
  std::int16_t channel;
  std::function<void(FakeFiles&)> setup;
  ErrorCode error;
};

class OpenErrors : public FilesTest, public ::testing::WithParamInterface<OpenCase> {};

// A refused open must leave nothing behind, so all 256 channel numbers and the count of host
// handles are checked besides the error. The cases fail at different steps, some of them after the
// file has been created or opened.
TEST_P(OpenErrors, RaiseAndLeaveTheChannelFree) {
  const OpenCase& c = GetParam();
  if (c.setup) c.setup(files);
  EXPECT_EQ(open_error(c.name, c.channel), c.error) << c.what;
  for (int n = 0; n < 256; ++n) EXPECT_FALSE(is_open(n)) << c.what << ": channel " << n;
  EXPECT_EQ(files.open_handles(), 0u) << c.what << ": a handle was left open";
}

void existing(FakeFiles& f) { f.add_file("/WORK/FEU.BAS", "old"); }

// The table also fixes the order of the checks: f*u.bas on channel 0 has a bad name and a bad
// number, and the name's error comes out. The error depends on the step that was refused:
// kHardware gives kDeviceIo here but kDeviceFault in a write, and kOther at the open gives
// kTooManyFiles but kPathFileAccess in a write.
INSTANTIATE_TEST_SUITE_P(
    Table, OpenErrors,
    ::testing::Values(
        OpenCase{"empty name", "", 1, nullptr, kBadFileNameOrNumber},
        OpenCase{"invalid name before a bad channel", "f*u.bas", 0, nullptr, kBadFileName},
        OpenCase{"channel 0", "feu.bas", 0, nullptr, kBadFileNameOrNumber},
        OpenCase{"channel 256", "feu.bas", 256, nullptr, kBadFileNameOrNumber},
        OpenCase{"channel -1", "feu.bas", -1, nullptr, kBadFileNameOrNumber},
        OpenCase{"relative name on another drive", "q:feu.bas", 1, nullptr, kDeviceUnavailable},
        OpenCase{"absolute name on another drive", "q:\\feu.bas", 1, nullptr, kDeviceUnavailable},
        OpenCase{"no current directory", "feu.bas", 1, [](FakeFiles& f) { f.cwd.reset(); }, kDeviceUnavailable},
        OpenCase{"directory missing on the path", "nodir\\feu.bas", 1, nullptr, kPathNotFound},
        OpenCase{"a file where a directory should be", "feu.bas\\x.bas", 1, existing, kPathNotFound},
        OpenCase{"read-only file", "feu.bas", 1,
                 [](FakeFiles& f) { f.add_file("/WORK/FEU.BAS", "old", true); }, kPathFileAccess},
        OpenCase{"directory of that name", "feu.bas", 1, [](FakeFiles& f) { f.add_dir("/WORK/FEU.BAS"); }, kPathFileAccess},
        OpenCase{"sharing conflict", "feu.bas", 1,
                 [](FakeFiles& f) {
                   existing(f);
                   f.open_refusal = HostRefusal::kSharing;
                 }, kPermissionDenied},
        OpenCase{"no handle left", "feu.bas", 1,
                 [](FakeFiles& f) {
                   existing(f);
                   f.open_refusal = HostRefusal::kNoHandle;
                 }, kTooManyFiles},
        OpenCase{"hardware condition at the open", "feu.bas", 1,
                 [](FakeFiles& f) {
                   existing(f);
                   f.open_refusal = HostRefusal::kHardware;
                 }, kDeviceIo},
        OpenCase{"unit missing", "feu.bas", 1,
                 [](FakeFiles& f) {
                   existing(f);
                   f.open_refusal = HostRefusal::kNoDevice;
                 }, kDeviceUnavailable},
        OpenCase{"other refusal of the open", "feu.bas", 1,
                 [](FakeFiles& f) {
                   existing(f);
                   f.open_refusal = HostRefusal::kOther;
                 }, kTooManyFiles},
        OpenCase{"directory full", "feu.bas", 1, [](FakeFiles& f) { f.create_refusal = HostRefusal::kNoRoom; },
                 kTooManyFiles},
        OpenCase{"creation refused", "feu.bas", 1, [](FakeFiles& f) { f.create_refusal = HostRefusal::kAccess; },
                 kPathFileAccess},
        OpenCase{"no handle for the creation", "feu.bas", 1,
                 [](FakeFiles& f) { f.create_refusal = HostRefusal::kNoHandle; }, kTooManyFiles},
        OpenCase{"hardware condition at the creation", "feu.bas", 1,
                 [](FakeFiles& f) { f.create_refusal = HostRefusal::kHardware; }, kDeviceIo},
        OpenCase{"created file not found again", "feu.bas", 1, [](FakeFiles& f) { f.created_file_vanishes = true; },
                 kFileNotFound},
        OpenCase{"raw mode refused", "feu.bas", 1,
                 [](FakeFiles& f) {
                   f.add_device("/WORK/FEU.BAS");
                   f.raw_refusal = HostRefusal::kOther;
                 },
                 kDeviceIo}),
    named_by([](const OpenCase& c) { return std::string(c.what); }));

TEST_F(FilesTest, NewFileIsCreatedUnderItsCanonicalName) {
  open_for_output(fs, "feu.bas", 1);
  // The log shows the whole path of a new file: the listing has no match, the open finds nothing,
  // the file is created, that handle is closed, and the file is opened again. The channel is then
  // open but not current; selecting it is left to the print statement.
  EXPECT_EQ(files.log, (std::vector<std::string>{"list /WORK", "open /WORK/FEU.BAS", "create /WORK/FEU.BAS",
                                                 "close", "open /WORK/FEU.BAS"}));
  EXPECT_TRUE(is_open(1));
  EXPECT_EQ(fs.current, nullptr);
}

TEST_F(FilesTest, ExistingFilesAndDirectoriesAreFoundWhateverTheirCase) {
  files.add_file("/WORK/other.bas");
  files.add_file("/WORK/Feu.bas", "old");
  // This name is the exact match, yet Feu.bas, listed before it, is the one opened: the first name
  // that matches in any case wins, so this file must keep its text.
  files.add_file("/WORK/FEU.BAS", "second match");
  files.add_dir("/WORK/Sub");
  open_for_output(fs, "FEU.bas", 1);
  open_for_output(fs, "sub/feu.bas", 2);
  open_for_output(fs, "\\work\\sub\\x.bas", 3);
  close_all_channels(fs);
  EXPECT_EQ(files.creates, 2);  // SUB/FEU.BAS and SUB/X.BAS
  EXPECT_EQ(files.contents("/WORK/Feu.bas"), "");
  EXPECT_EQ(files.contents("/WORK/FEU.BAS"), "second match");
  EXPECT_TRUE(files.exists("/WORK/Sub/FEU.BAS"));
  EXPECT_TRUE(files.exists("/WORK/Sub/X.BAS"));
}

TEST_F(FilesTest, RelativeNamesStayInTheWorkingDirectoryWhenCasesCollide) {
  // Two directories differ only in case; the working directory is the second.
  files.add_dir("/home");
  files.add_dir("/home/user");
  files.add_dir("/home/User");
  // The working directory is taken as the host gives it. Looking its parts up again without regard
  // to case would find /home/user first and put the file there.
  files.cwd = "/home/User";
  open_for_output(fs, "feu.bas", 1);
  close_channel(fs, 1);
  EXPECT_TRUE(files.exists("/home/User/FEU.BAS"));
  EXPECT_FALSE(files.exists("/home/user/FEU.BAS"));
}

// A directory that cannot be listed (searchable but not readable): the name
// is tried as it is spelt, a new file's in the host's spelling; a listing
// that finds no directory or a device fault refuses the open.
TEST_F(FilesTest, DirectoryThatCannotBeListedIsTriedAsItIs) {
  files.add_dir("/WORK/SUB");
  files.list_refusal = HostRefusal::kAccess;
  open_for_output(fs, "sub\\d\x82grad\x82.bas", 1);
  print_line("10 print");
  close_channel(fs, 1);
  EXPECT_EQ(files.contents("/WORK/SUB/D\xC3\xA9GRAD\xC3\xA9.BAS"), "10 print\r\n");

  for (auto [refusal, error] : {std::pair{HostRefusal::kNotFound, kPathNotFound},
                                std::pair{HostRefusal::kHardware, kDeviceIo},
                                std::pair{HostRefusal::kNoDevice, kDeviceUnavailable}}) {
    files.list_refusal = refusal;
    EXPECT_EQ(open_error("feu.bas", 2), error) << refusal_name(refusal);
    EXPECT_FALSE(is_open(2));
  }
}

// Sameness is judged on the file, not on the typed text: a dot component, an absolute path, a
// drive letter and a slash in place of a backslash all lead to a file that is already open. The
// refused opens must leave channel 1 as it was, so a line is still printed on it.
TEST_F(FilesTest, ChannelInUseOrSameFileIsAlreadyOpen) {
  files.add_dir("/WORK/SUB");
  open_for_output(fs, "feu.bas", 1);
  open_for_output(fs, "sub\\x.bas", 3);
  EXPECT_EQ(open_error("other.bas", 1), kFileAlreadyOpen);
  EXPECT_EQ(open_error(".\\FEU.BAS", 2), kFileAlreadyOpen);
  EXPECT_EQ(open_error("\\work\\feu.bas", 2), kFileAlreadyOpen);
  EXPECT_EQ(open_error("c:feu.bas", 2), kFileAlreadyOpen);
  EXPECT_EQ(open_error("sub/x.bas", 2), kFileAlreadyOpen);  // one file, whichever separator
  EXPECT_FALSE(is_open(2));
  EXPECT_EQ(files.open_handles(), 2u);
  print_line("still here");
  close_channel(fs, 1);
  EXPECT_EQ(files.contents("/WORK/FEU.BAS"), "still here\r\n");
}

// --- Writing ---------------------------------------------------------------

class BlockWrites : public FilesTest, public ::testing::WithParamInterface<std::pair<std::size_t, Sizes>> {};

// A full buffer is written only when another byte comes, so 512 bytes make one write, at the
// close, and 513 make two, of 512 and 1. The 3000 bytes already in the file are longer than any
// text in the table, so without the cut old bytes would remain behind the new ones. The cut
// happens once even for 0 bytes.
TEST_P(BlockWrites, OneWritePer512BytesAndOneAtTheClose) {
  const auto& [n, expected] = GetParam();
  files.add_file("/WORK/FEU.BAS", bytes_of(3000));
  open_for_output(fs, "feu.bas", 1);
  const std::string text = bytes_of(n);
  print_bytes(text);
  close_channel(fs, 1);
  EXPECT_EQ(files.writes, expected);
  EXPECT_EQ(files.cuts, 1);
  EXPECT_EQ(files.contents("/WORK/FEU.BAS"), text);
  EXPECT_EQ(files.open_handles(), 0u);
  EXPECT_FALSE(is_open(1));
}

INSTANTIATE_TEST_SUITE_P(Sizes, BlockWrites,
                         ::testing::Values(std::pair<std::size_t, Sizes>{0, {}}, std::pair<std::size_t, Sizes>{1, {1}},
                                           std::pair<std::size_t, Sizes>{511, {511}},
                                           std::pair<std::size_t, Sizes>{512, {512}},
                                           std::pair<std::size_t, Sizes>{513, {512, 1}},
                                           std::pair<std::size_t, Sizes>{1024, {512, 512}},
                                           std::pair<std::size_t, Sizes>{1025, {512, 512, 1}}),
    named_by([](const std::pair<std::size_t, Sizes>& c) { return std::to_string(c.first) + " bytes"; }));

TEST_F(FilesTest, BlockGoesOutWhenThe513thByteArrives) {
  open_for_output(fs, "feu.bas", 1);
  const std::size_t log_at_open = files.log.size();
  print_bytes(bytes_of(512));
  EXPECT_EQ(files.log.size(), log_at_open) << "nothing may reach the host before the buffer overflows";
  print_bytes("x");
  EXPECT_EQ(files.log, (std::vector<std::string>{"list /WORK", "open /WORK/FEU.BAS", "create /WORK/FEU.BAS",
                                                 "close", "open /WORK/FEU.BAS", "cut", "write 512"}));
}

TEST_F(FilesTest, OlderFileIsCutOnlyAtTheFirstFlush) {
  files.add_file("/WORK/FEU.BAS", bytes_of(2000));
  open_for_output(fs, "feu.bas", 1);
  // The line is 10 bytes with its CR LF and stays in the buffer, so the older 2000 bytes are still
  // in the file until the close flushes it.
  print_line("10 print");
  EXPECT_EQ(files.contents("/WORK/FEU.BAS"), bytes_of(2000)) << "cut before the first flush";
  close_channel(fs, 1);
  EXPECT_EQ(files.contents("/WORK/FEU.BAS"), "10 print\r\n");
}

// Nothing was printed, so no flush came before the close; the close does the cut itself, and
// without a write.
TEST_F(FilesTest, ExistingFileOpenedAndClosedEndsEmpty) {
  files.add_file("/WORK/FEU.BAS", "old contents");
  open_for_output(fs, "feu.bas", 1);
  close_channel(fs, 1);
  EXPECT_EQ(files.contents("/WORK/FEU.BAS"), "");
  EXPECT_TRUE(files.writes.empty());
}

TEST_F(FilesTest, BytesGoOutUnchangedAndTheColumnCountsPrintableBytes) {
  open_for_output(fs, "feu.bas", 1);
  select_channel(fs, 1);
  EXPECT_EQ(channel_column(fs), 1);
  EXPECT_EQ(channel_width(fs), 255);
  for (unsigned char b : std::string("ab\x1A\n\x82")) channel_put_byte(fs, b);
  EXPECT_EQ(channel_column(fs), 4);  // a, b, 0x82; not 0x1A nor 0x0A
  channel_end_line(fs);
  EXPECT_EQ(channel_column(fs), 1);
  end_print_statement(fs);
  EXPECT_EQ(fs.current, nullptr);
  close_channel(fs, 1);
  EXPECT_EQ(files.contents("/WORK/FEU.BAS"), "ab\x1A\n\x82\r\n");
}

// An item's bytes handed as one span: the same blocks, bytes and column as
// byte by byte, however the spans fall on the buffer's boundary and whatever
// control bytes, 0x1A or bytes of 0x80 and above they hold (the column wraps
// at 256 in a long run without 0x0D).
TEST_F(FilesTest, SpansGiveTheBytesAndTheColumnOfOneByteAtATime) {
  // The text is 300 + 16 + 800 = 1116 bytes, so each span size must give writes of 512, 512 and,
  // at the close, 92. The 300 letters carry the column past its wrap: after them it is 300 mod 256
  // + 1 = 45. The last part runs through the byte values 0 to 250, zero and 0x0D among them, and
  // its period of 251 shares no factor with 8 or 512.
  std::string text;
  for (int i = 0; i < 300; ++i) text.push_back(static_cast<char>('a' + i % 26));
  text += "\r\n\x1A\x07\x82\xFF tab\there\r";
  for (int i = 0; i < 800; ++i) text.push_back(static_cast<char>(i % 251));
  // The column as the rule gives it: bytes of 0x20 and above since the last
  // 0x0D, modulo 256.
  auto column_after = [&text](std::size_t n) {
    int col = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const auto b = static_cast<unsigned char>(text[i]);
      if (b == 0x0D) col = 0;
      else if (b >= 0x20) col = (col + 1) % 256;
    }
    return col + 1;
  };
  // The sizes lie just below, at and just above 8 and 512, so spans end before, on and after such
  // a boundary; 5000 is longer than the text and hands it over in one call.
  for (std::size_t span : {1u, 3u, 4u, 7u, 8u, 9u, 16u, 17u, 100u, 511u, 512u, 513u, 5000u}) {
    FakeFiles f;
    FileServices files_fs{rt, f};
    register_device_kinds(files_fs);
    open_for_output(files_fs, "feu.bas", 1);
    select_channel(files_fs, 1);
    for (std::size_t at = 0; at < text.size(); at += span) {
      const std::size_t n = std::min(span, text.size() - at);
      channel_put_bytes(files_fs, std::string_view(text).substr(at, n));
      ASSERT_EQ(channel_column(files_fs), column_after(at + n)) << "spans of " << span << ", after " << at + n;
    }
    EXPECT_EQ(f.writes, (Sizes{512, 512})) << "spans of " << span << ": only full blocks before the close";
    end_print_statement(files_fs);
    close_channel(files_fs, 1);
    EXPECT_EQ(f.writes, (Sizes{512, 512, text.size() - 1024})) << "spans of " << span;
    EXPECT_EQ(f.contents("/WORK/FEU.BAS"), text) << "spans of " << span;
  }
}

// channel_print_item against the same items put byte by byte: the same
// writes at the same moments, the same column and current channel, and the
// same file, wherever an item and its line end fall on the buffer's boundary
// and whether or not the item holds a control byte.
TEST_F(FilesTest, PrintItemActsAsItsBytesOneAtATime) {
  const std::string items[] = {"",
                               "x",
                               "b=b- ",
                               "63.25 ",
                               "if b>63 then b=63",
                               "vert%=int(v):bleu%=int(b):rouge%=int(r)",
                               "ab\x07" "cd",
                               "tab\there\r",
                               "a(z)=65536*bleu%\x1A+256*vert%+rouge%"};
  // With 496 to 512 bytes ahead of it, the same item falls short of the buffer's end, meets it or
  // crosses it. After 496 bytes, the six bytes of "63.25 " and a CR LF end the first round at 504
  // and the second at 512: the buffer is full then, but not yet written.
  for (std::size_t lead = 496; lead <= 512; ++lead) {
    for (const std::string& item : items) {
      for (bool end_line : {false, true}) {
        const std::string what = "after " + std::to_string(lead) + " bytes, item \"" + item + "\"" +
                                 (end_line ? " with its line end" : "");
        FakeFiles direct_files, byte_files;
        FileServices direct{rt, direct_files}, bytes{rt, byte_files};
        for (FileServices* f : {&direct, &bytes}) {
          open_for_output(*f, "feu.bas", 1);
          testing::print_bytes(*f, bytes_of(lead));
        }
        for (int round = 0; round < 2; ++round) {  // the second item lands after the first
          channel_print_item(direct, 1, item, end_line);
          select_channel(bytes, 1);
          for (unsigned char b : item) channel_put_byte(bytes, b);
          // An item without its line end leaves the statement unfinished and the channel current,
          // so end_print_statement follows only a line end; channel_print_item has to behave the
          // same way.
          if (end_line) {
            channel_end_line(bytes);
            end_print_statement(bytes);
          }
          ASSERT_EQ(direct_files.log, byte_files.log) << what << ", round " << round;
          ASSERT_EQ(direct.current != nullptr, bytes.current != nullptr) << what;
          ASSERT_EQ(int{direct.channels[1]->column}, int{bytes.channels[1]->column}) << what;
          ASSERT_EQ(direct.channels[1]->fill, bytes.channels[1]->fill) << what;
        }
        close_channel(direct, 1);
        close_channel(bytes, 1);
        ASSERT_EQ(direct_files.writes, byte_files.writes) << what;
        ASSERT_EQ(direct_files.contents("/WORK/FEU.BAS"), byte_files.contents("/WORK/FEU.BAS")) << what;
      }
    }
  }
}

// A line printed whole (channel_print_line) against its items printed one
// by one: the same error, the same host calls at the same moments, the same
// channel state after the line, and the same file or output in the end.
struct LineChannel {
  const char* what;
  std::string name;         // opened on channel 1
  std::int16_t channel;     // the line's channel
  std::uint8_t width;       // kNoLineLimit: none given
  std::function<void(FakeFiles&)> fault;  // set after the lead bytes
};

// What one printed line leaves behind, taken at two moments: the error, the log and the channel's
// state before the close, the close error and the writes after it.
struct LineOutcome {
  ErrorCode error = ErrorCode::kNone;
  std::vector<std::string> log;
  bool open = false;
  int fill = 0, column = 0;
  bool current = false;  // the line's channel left the current output
  ErrorCode close_error = ErrorCode::kNone;
  std::vector<std::size_t> writes;
  std::string file, out;

  // The defaulted comparison covers each field, so a field added here is compared at once, while
  // describe has to be extended by hand to show it.
  bool operator==(const LineOutcome&) const = default;
};

std::string describe(const LineOutcome& o) {
  std::string s = "error " + std::to_string(static_cast<int>(o.error)) + ", open " + std::to_string(o.open) +
                  ", fill " + std::to_string(o.fill) + ", column " + std::to_string(o.column) + ", current " +
                  std::to_string(o.current) + ", close error " + std::to_string(static_cast<int>(o.close_error)) +
                  ", writes";
  for (std::size_t w : o.writes) s += " " + std::to_string(w);
  s += ", log";
  for (const std::string& l : o.log) s += " [" + l + "]";
  return s + ", file of " + std::to_string(o.file.size()) + " bytes, output of " + std::to_string(o.out.size());
}

// How the line is printed: item by item, whole from a span of texts, or
// whole from texts handed over one by one (the inline copy of a line that
// fits where it lands).
enum class LineWay { kByItems, kWhole, kWholeFromTexts };

// Plays one line on a host, a runtime and file services of its own, so that the outcomes of the
// different ways can be compared without traces of each other. The lead bytes go out before the
// fault is set, and the log is emptied after them, which ties the error and the log to the line
// itself.
LineOutcome print_line_once(const LineChannel& c, std::size_t lead, const std::vector<std::string>& items,
                            LineWay way) {
  FakeHost host;
  Runtime rt;
  detach(host, rt);
  FakeFiles files;
  files.add_device("/WORK/LPT.BAS");
  FileServices fs{rt, files};
  register_device_kinds(fs);
  connect_file_services(fs);
  open_for_output(fs, c.name, 1);
  if (c.width != kNoLineLimit) {  // as a width statement leaves the channel
    fs.channels[1]->width = c.width;
    fs.channels[1]->direct_items = false;
  }
  print_bytes(fs, bytes_of(lead));
  files.log.clear();
  if (c.fault) c.fault(files);

  std::vector<std::string_view> views(items.begin(), items.end());
  LineOutcome o;
  o.error = testing::error_of(rt, [&] {
    if (way == LineWay::kWhole) {
      channel_print_line(fs, c.channel, views);
    } else if (way == LineWay::kWholeFromTexts) {
      channel_print_line(fs, c.channel, views.size(), [&views](std::size_t i) { return views[i]; });
    } else {
      for (std::size_t i = 0; i < views.size(); ++i) channel_print_item(fs, c.channel, views[i], i + 1 == views.size());
    }
  });
  o.log = files.log;
  // This has to come before the close, which frees the channel. A write that found the disk full
  // has closed it already; then open stays false and the channel's other fields keep their
  // defaults. Channel 1 is read even when the line went to channel 0 or 2.
  if (const Channel* ch = fs.channels[1].get()) {
    o.open = true;
    o.fill = ch->fill;
    o.column = ch->column;
    o.current = fs.current == ch;
  }
  // The refusals are lifted so that the close can show what the line left in the buffer. The limit
  // of the full disk stays in force.
  files.write_refusal.reset();
  files.cut_refusal.reset();
  o.close_error = testing::error_of(rt, [&] { close_channel(fs, 1); });
  o.writes = files.writes;
  if (files.exists("/WORK/FEU.BAS")) o.file = files.contents("/WORK/FEU.BAS");
  if (files.exists("/WORK/LPT.BAS")) o.file = files.contents("/WORK/LPT.BAS");
  o.out = host.streams.out;
  return o;
}

TEST(PrintLine, ActsAsItsItemsOneByOne) {
  // The first line has 6 + 3 + 4 + 5 bytes and CR LF, 20 in all: after 490 bytes it ends at 510
  // and fits, after 495 it crosses the buffer's end at 512. The others bring empty items alone,
  // first and last, control bytes, and an item of 600 bytes that is larger than the whole buffer.
  const std::vector<std::vector<std::string>> lines = {
      {"for z=", " 1 ", " to ", " 256 "},
      {"vert%=int(v):bleu%=int(b):rouge%=int(r)"},
      {"b=b- ", " 63.25 "},
      {""},
      {"", "x", ""},
      {"ab\x07" "cd", "if b>63 then b=63"},
      {"tab\there\r", " 1 "},
      {"x", "a(z)=65536*bleu%\x1A+256*vert%+rouge%"},
      {"an item of twenty-six b", "and then one of thirty-one bytes"},
      {std::string(600, 'q'), "y"},
  };
  // A line must also fail just as its items do: the write or the cut is refused, or a disk with
  // room for 515 bytes takes one block of 512 and three bytes more. With channel 0 the line goes
  // to the screen and with channel 2 to a number that is not open, while channel 1 is open beside
  // it.
  const std::vector<LineChannel> channels = {
      {"a disk file", "feu.bas", 1, kNoLineLimit, nullptr},
      {"a disk file given a width", "feu.bas", 1, 20, nullptr},
      {"a disk file whose write fails", "feu.bas", 1, kNoLineLimit,
       [](FakeFiles& f) { f.write_refusal = HostRefusal::kHardware; }},
      {"a disk file whose cut fails", "feu.bas", 1, kNoLineLimit,
       [](FakeFiles& f) { f.cut_refusal = HostRefusal::kAccess; }},
      {"a full disk", "feu.bas", 1, kNoLineLimit, [](FakeFiles& f) { f.space = 515; }},
      {"a character device", "lpt.bas", 1, kNoLineLimit, nullptr},
      {"SCRN", "scrn:", 1, kNoLineLimit, nullptr},
      {"CONS", "cons:", 1, kNoLineLimit, nullptr},
      {"the screen's number", "feu.bas", 0, kNoLineLimit, nullptr},
      {"a channel not open", "feu.bas", 2, kNoLineLimit, nullptr},
  };
  for (const LineChannel& c : channels) {
    for (std::size_t lead : {0u, 3u, 470u, 480u, 490u, 495u, 496u, 497u, 498u, 499u, 500u, 501u, 502u, 503u, 504u,
                             505u, 506u, 507u, 508u, 509u, 510u, 511u, 512u}) {
      for (const auto& items : lines) {
        std::string what = std::string(c.what) + ", after " + std::to_string(lead) + " bytes, line";
        for (const std::string& item : items) what += " \"" + item.substr(0, 40) + "\"";
        const LineOutcome by_items = print_line_once(c, lead, items, LineWay::kByItems);
        const LineOutcome whole = print_line_once(c, lead, items, LineWay::kWhole);
        ASSERT_TRUE(whole == by_items) << what << "\n  whole:    " << describe(whole)
                                   << "\n  by items: " << describe(by_items);
        const LineOutcome from_texts = print_line_once(c, lead, items, LineWay::kWholeFromTexts);
        ASSERT_TRUE(from_texts == by_items) << what << "\n  whole from texts: " << describe(from_texts)
                                        << "\n  by items:         " << describe(by_items);
      }
    }
  }
}

// A write that fails inside a line: the error comes from that line, the
// bytes before the buffer's end are lost with the buffer, the rest of the
// line is never printed, and the channel takes the next line.
TEST(PrintLine, WriteFailingInsideTheLineLosesTheBufferAndTheLinesRest) {
  FakeHost host;
  Runtime rt;
  detach(host, rt);
  FakeFiles files;
  FileServices fs{rt, files};
  register_device_kinds(fs);
  connect_file_services(fs);
  open_for_output(fs, "feu.bas", 1);
  print_bytes(fs, bytes_of(1012));  // 512 written, 500 in the buffer
  files.write_refusal = HostRefusal::kHardware;
  // With 500 bytes in the buffer, the first two items bring it to 509 and three bytes of the third
  // to 512. The last blank of that item finds no room, the write it forces is refused, and the
  // fourth item is never reached.
  const std::vector<std::string_view> line = {"for z=", " 1 ", " to ", " 256 "};
  EXPECT_EQ(testing::error_of(rt, [&] { channel_print_line(fs, 1, line); }), ErrorCode::kDeviceFault);
  // The fake records the size asked for even when it refuses the write, so the second 512 stands
  // here although the file did not grow.
  EXPECT_EQ(files.writes, (Sizes{512, 512}));
  files.write_refusal.reset();
  // The error broke the statement off in the middle, so it is abandoned before the next line
  // starts. The 500 buffered bytes do not come back: the next line follows directly on the first
  // block of 512.
  abandon_statement(fs);
  const std::vector<std::string_view> next = {"next"};
  channel_print_line(fs, 1, next);
  close_channel(fs, 1);
  EXPECT_EQ(files.contents("/WORK/FEU.BAS"), bytes_of(512) + "next\r\n");
}

TEST_F(FilesTest, CloseTwiceDoesNothingAndSelectAfterCloseIs52) {
  open_for_output(fs, "feu.bas", 1);
  close_channel(fs, 1);
  const auto log = files.log;
  // Closing a channel that is not open, or a number out of range, passes without an error and
  // without a host call, while selecting such a number raises 52.
  close_channel(fs, 1);
  close_channel(fs, 0);
  close_channel(fs, 300);
  EXPECT_EQ(files.log, log);
  EXPECT_EQ(error_of([&] { select_channel(fs, 1); }), kBadFileNameOrNumber);
  EXPECT_EQ(error_of([&] { select_channel(fs, 0); }), kBadFileNameOrNumber);
  EXPECT_EQ(error_of([&] { select_channel(fs, 256); }), kBadFileNameOrNumber);
}

// --- Failures while writing and closing ------------------------------------

TEST_F(FilesTest, FullDiskKeepsWhatFittedClosesTheChannelAndRaises61) {
  files.space = 700;
  open_for_output(fs, "feu.bas", 1);
  const std::string text = bytes_of(1300);
  // The sixth piece of 100 overflows the buffer, and its 512 bytes fit in the 700. The eleventh
  // brings byte 1025, and only 188 bytes of the second block fit. The channel is closed together
  // with the full-disk error, so the end of the run finds no buffer left to write.
  EXPECT_EQ(exit_of(rt, [&] {
              for (std::size_t i = 0; i < text.size(); i += 100) print_bytes(text.substr(i, 100));
            }),
            61);
  EXPECT_EQ(files.writes, (Sizes{512, 512}));  // nothing more at the end of the run
  EXPECT_EQ(files.contents("/WORK/FEU.BAS"), text.substr(0, 700));
  EXPECT_FALSE(is_open(1));
  EXPECT_EQ(files.open_handles(), 0u);
  EXPECT_NE(host.streams.out.find("Disque satur\x82"), std::string::npos) << hex(host.streams.out);
}

TEST_F(FilesTest, FullDiskAtTheCloseReleasesTheChannel) {
  files.space = 100;
  open_for_output(fs, "feu.bas", 1);
  print_bytes(bytes_of(300));
  EXPECT_EQ(error_of([&] { close_channel(fs, 1); }), kDiskFull);
  EXPECT_FALSE(is_open(1));
  EXPECT_EQ(files.open_handles(), 0u);
  EXPECT_EQ(files.contents("/WORK/FEU.BAS"), bytes_of(100));
}

struct WriteFault {
  HostRefusal refusal;
  ErrorCode error;
  bool stays_open;  // a refused write; no room is a full disk
};

class WriteFaults : public FilesTest, public ::testing::WithParamInterface<WriteFault> {};

TEST_P(WriteFaults, DuringAPrintStatement) {
  const WriteFault& c = GetParam();
  open_for_output(fs, "feu.bas", 1);
  // Exactly one full buffer, so the next byte forces the write that is refused. Where the channel
  // stays open, both the block and that byte are gone: the close has nothing to write, and the
  // refused 512 remains the only entry.
  print_bytes(bytes_of(512));
  files.write_refusal = c.refusal;
  EXPECT_EQ(error_of([&] { print_bytes("x"); }), c.error);
  ASSERT_EQ(is_open(1), c.stays_open);
  if (c.stays_open) {
    EXPECT_EQ(fs.channels[1]->fill, 0) << "the buffer of the refused write must be empty";
    files.write_refusal.reset();
    close_channel(fs, 1);
    EXPECT_EQ(files.writes, (Sizes{512})) << "the lost block came back";
  }
  EXPECT_EQ(files.open_handles(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, WriteFaults,
                         ::testing::Values(WriteFault{HostRefusal::kAccess, kPathFileAccess, true},
                                           WriteFault{HostRefusal::kSharing, kPermissionDenied, true},
                                           WriteFault{HostRefusal::kOther, kPathFileAccess, true},
                                           WriteFault{HostRefusal::kHardware, kDeviceFault, true},
                                           WriteFault{HostRefusal::kNoDevice, kDeviceUnavailable, true},
                                           WriteFault{HostRefusal::kNoRoom, kDiskFull, false},
                                           WriteFault{HostRefusal::kTooLarge, kDiskFull, false}),
    named_by([](const WriteFault& c) { return refusal_name(c.refusal); }));

TEST_F(FilesTest, RefusedWriteAtTheCloseReleasesTheChannel) {
  open_for_output(fs, "feu.bas", 1);
  print_line("abc");
  // The same refusal leaves the channel open during a print statement; at the close, the channel
  // and the handle go all the same.
  files.write_refusal = HostRefusal::kSharing;
  EXPECT_EQ(error_of([&] { close_channel(fs, 1); }), kPermissionDenied);
  EXPECT_FALSE(is_open(1));
  EXPECT_EQ(files.open_handles(), 0u);
}

TEST_F(FilesTest, RefusedCutLeavesTheChannelOpenAndEmpty) {
  files.add_file("/WORK/FEU.BAS", "old");
  open_for_output(fs, "feu.bas", 1);
  print_bytes(bytes_of(512));
  // The cut comes before the first write, so its refusal stops the block and nothing is written.
  // The refusal is still set at the close, which passes all the same: the buffer is empty and the
  // cut is not tried a second time, so the count stays at 1.
  files.cut_refusal = HostRefusal::kAccess;
  EXPECT_EQ(error_of([&] { print_bytes("x"); }), kPathFileAccess);
  ASSERT_TRUE(is_open(1));
  EXPECT_EQ(fs.channels[1]->fill, 0);
  close_channel(fs, 1);
  EXPECT_EQ(files.cuts, 1);
  EXPECT_TRUE(files.writes.empty());
}

TEST_F(FilesTest, RefusedCloseReleasesTheChannel) {
  for (auto [refusal, error] : {std::pair{HostRefusal::kAccess, kPathFileAccess}, std::pair{HostRefusal::kSharing, kPermissionDenied},
                                std::pair{HostRefusal::kHardware, kDeviceFault}}) {
    files.close_refusal.reset();
    open_for_output(fs, "feu.bas", 1);
    print_line("abc");
    files.close_refusal = refusal;
    EXPECT_EQ(error_of([&] { close_channel(fs, 1); }), error);
    EXPECT_FALSE(is_open(1));
    EXPECT_EQ(files.open_handles(), 0u);
  }
}

// --- The end of the run --------------------------------------------------------

TEST_F(FilesTest, EndOfRunClosesEveryChannelWithItsBytes) {
  open_for_output(fs, "a.bas", 1);
  open_for_output(fs, "b.bas", 7);
  print_line("one", 1);
  print_line("seven", 7);
  // An error in the middle of a statement on channel 1.
  select_channel(fs, 1);
  // Leaves a byte in the buffer and a statement without its end. The end of the run must drop the
  // current channel and still write the x behind the finished line; the exit status is the error's
  // number, 6.
  channel_put_byte(fs, 'x');
  EXPECT_EQ(exit_of(rt, [&] { raise_error(rt, ErrorCode::kOverflow); }), 6);
  EXPECT_EQ(fs.current, nullptr);
  EXPECT_EQ(files.contents("/WORK/A.BAS"), "one\r\nx");
  EXPECT_EQ(files.contents("/WORK/B.BAS"), "seven\r\n");
  EXPECT_EQ(files.open_handles(), 0u);
}

// --- Names the host resolves to a character device ---------------------------

TEST_F(FilesTest, CharacterDeviceIsWrittenByteByByteAndFlushedAtTheStatementEnd) {
  files.add_device("/WORK/FEU.BAS");
  open_for_output(fs, "feu.bas", 1);
  EXPECT_EQ(files.raws, 1);
  select_channel(fs, 1);
  // A device's buffer holds a single byte, so a and b have gone out by the time c is put, and c
  // waits for the end of the statement. The 0x1A is dropped here, while a disk file keeps it.
  for (unsigned char b : std::string("ab\x1A" "c")) channel_put_byte(fs, b);
  EXPECT_EQ(files.writes, (Sizes{1, 1})) << "the last byte waits for the end of the statement";
  end_print_statement(fs);
  EXPECT_EQ(files.writes, (Sizes{1, 1, 1}));
  close_channel(fs, 1);
  EXPECT_EQ(files.writes.size(), 3u);
  EXPECT_EQ(files.cuts, 0);
  EXPECT_EQ(files.contents("/WORK/FEU.BAS"), "abc");
  EXPECT_EQ(files.open_handles(), 0u);
}

TEST_F(FilesTest, CharacterDeviceThatTakesNothingIs57ButATerminalMayTakeOneByteFewer) {
  files.add_device("/WORK/DEV.BAS");
  files.add_device("/WORK/TTY.BAS", true);
  open_for_output(fs, "dev.bas", 1);
  open_for_output(fs, "tty.bas", 2);
  // With no space left, a write returns without having taken its byte. For the device that is
  // error 57 and closes the channel; a terminal is let off one byte, so channel 2 goes on. An
  // outright refusal is an error on the terminal too, but its channel stays open.
  files.space = 0;
  EXPECT_EQ(error_of([&] { print_bytes("a", 2); }), kNone);
  EXPECT_EQ(error_of([&] { print_bytes("a", 1); }), kDeviceIo);
  EXPECT_FALSE(is_open(1));
  EXPECT_TRUE(is_open(2));
  files.write_refusal = HostRefusal::kAccess;
  EXPECT_EQ(error_of([&] { print_bytes("a", 2); }), kDeviceIo);
  EXPECT_TRUE(is_open(2));
}

TEST_F(FilesTest, ByteOfAnAbandonedStatementReachesTheDeviceAtTheClose) {
  files.add_device("/WORK/FEU.BAS");
  open_for_output(fs, "feu.bas", 1);
  select_channel(fs, 1);
  channel_put_byte(fs, 'z');
  // The statement never reaches its end, where a device's last byte is otherwise sent, so the
  // close has to send the z.
  abandon_statement(fs);
  close_channel(fs, 1);
  EXPECT_EQ(files.contents("/WORK/FEU.BAS"), "z");
}

}  // namespace
}  // namespace teinvox::testing
