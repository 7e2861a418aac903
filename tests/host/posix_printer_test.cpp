// The printer device: bytes reach it at a flush; a printer that cannot be
// opened takes nothing and the run goes on.
#include "host/posix_printer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace teinvox {
namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(DevicePrinter, SendsQueuedBytesAtEachFlush) {
  char dir[] = "/tmp/teinvox-printer-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/lp";
  { std::ofstream(path, std::ios::binary); }  // the device exists
  {
    DevicePrinter p(path);
    p.write("abc");
    EXPECT_EQ(read_file(path), "");  // nothing before the flush
    p.flush();
    EXPECT_EQ(read_file(path), "abc");
    p.write("\r\n");
  }  // the rest goes out at the end
  EXPECT_EQ(read_file(path), "abc\r\n");
  ::unlink(path.c_str());
  ::rmdir(dir);
}

TEST(DevicePrinter, UnreachablePrinterDropsTheEchoForTheRun) {
  char dir[] = "/tmp/teinvox-printer-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/lp";
  DevicePrinter p(path);
  p.write("abc");
  p.flush();  // no device: dropped, silently
  { std::ofstream(path, std::ios::binary); }
  p.write("def");
  p.flush();  // not tried again
  EXPECT_EQ(read_file(path), "");
  ::unlink(path.c_str());
  ::rmdir(dir);
}

}  // namespace
}  // namespace teinvox
