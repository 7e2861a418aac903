/*
 * Runs the palette generator through the real console and file services over an in-memory host,
 * then hands back the bytes that reached the fake file, whole or split into lines.
 */
#include "support/palette_bytes.h"

#include "console/run_services.h"
#include "files/channel.h"
#include "runtime/run_state.h"
#include "support/fake_files.h"
#include "support/fake_host.h"
#include "wizard/dialogue.h"

namespace teinvox::testing {

std::string palette_bytes(std::int16_t colour_count, std::span<const std::int16_t> colour_list) {
  FakeHost host;
  host.detach_terminal();
  FakeFiles files;
  Runtime rt;
  // The streams were detached just before, so the redirection flags set here agree with what the
  // host reports.
  rt.host = host.host();
  rt.stdin_redirected = rt.stdout_redirected = true;
  rt.phase = RunPhase::kRunning;
  describe_wizard_module(rt);
  RunServices services(rt, files);
  write_palette_file(services.con, services.fs, "PALETTE.BAS", colour_count, colour_list);
  // The bare name given above resolves against the fake's working directory, /WORK.
  return files.contents("/WORK/PALETTE.BAS");
}

std::vector<std::string> palette_lines(std::int16_t colour_count,
                                       std::span<const std::int16_t> colour_list) {
  const std::string bytes = palette_bytes(colour_count, colour_list);
  std::vector<std::string> lines;
  std::size_t start = 0;
  // "a\r\n\r\n" gives "a" and an empty line; start then equals the size, so nothing more is added.
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(bytes.substr(start, end - start));
  if (start != bytes.size()) lines.push_back(bytes.substr(start));  // a last line without its end
  return lines;
}

}  // namespace teinvox::testing
