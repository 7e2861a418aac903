// A terminal whose locale names a character set other than UTF-8: the code
// page 850 glyphs it is sent and the characters typed on it, through iconv.
#pragma once

#include <iconv.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "console/renderer.h"

namespace teinvox {

class TerminalCharset {
 public:
  // The set `codeset` names (nl_langinfo's name, e.g. "ISO-8859-1"); none
  // for UTF-8 itself, which needs no conversion, or a set iconv lacks.
  static std::unique_ptr<TerminalCharset> open(std::string_view codeset);
  ~TerminalCharset();
  TerminalCharset(const TerminalCharset&) = delete;
  TerminalCharset& operator=(const TerminalCharset&) = delete;

  // The bytes that draw code page 850 byte b: its glyph in the set, or '?'
  // where the set lacks it.
  std::string_view cell(std::uint8_t b) const { return cells_[b]; }
  const GlyphTable& cells() const { return cells_; }
  // UTF-8 text in the set, each character it lacks as '?'.
  std::string from_utf8(std::string_view utf8) const;
  // Text in the set as UTF-8; bytes that are no character of it become '?'.
  std::string to_utf8(std::string_view text) const;
  // Typed bytes as UTF-8 for the key decoder, appended to out. A byte that
  // is no character of the set becomes 0xFF, which the decoder refuses with
  // the bell; a character cut at the end of `typed` waits for the next call.
  void typed_to_utf8(std::string_view typed, std::string& out);

 private:
  TerminalCharset(std::string codeset, iconv_t typed);
  std::string codeset_;
  iconv_t typed_;  // the set to UTF-8, for the typed bytes (keeps its state)
  std::string pending_;
  GlyphTable cells_;
};

// The character set the terminal is spoken to in, from the locale
// (setlocale(LC_ALL, "") and nl_langinfo(CODESET)); the C and POSIX locales
// count as UTF-8. The process's locale is left as "C" afterwards, so that
// the program's own texts, numbers and case rules never depend on it.
std::string locale_codeset();

}  // namespace teinvox
