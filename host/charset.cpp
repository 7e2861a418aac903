#include "host/charset.h"

#include <errno.h>
#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "runtime/cp850.h"

namespace teinvox {
namespace {

bool names_utf8(std::string_view codeset) {
  std::string lower;
  for (char c : codeset)
    if (c != '-' && c != '_') lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower == "utf8";
}

// One whole character through a fresh conversion; false when the target
// lacks it or the input is no character.
bool convert_one(iconv_t cd, std::string_view in, std::string& out) {
  ::iconv(cd, nullptr, nullptr, nullptr, nullptr);  // initial state
  char buf[16];
  char* src = const_cast<char*>(in.data());
  std::size_t src_left = in.size();
  char* dst = buf;
  std::size_t dst_left = sizeof buf;
  if (::iconv(cd, &src, &src_left, &dst, &dst_left) == static_cast<std::size_t>(-1) || src_left != 0) return false;
  // A stateful set may need a closing shift sequence.
  if (::iconv(cd, nullptr, nullptr, &dst, &dst_left) == static_cast<std::size_t>(-1)) return false;
  out.append(buf, static_cast<std::size_t>(dst - buf));
  return true;
}

struct Iconv {
  Iconv(const char* to, const char* from) : cd(::iconv_open(to, from)) {}
  ~Iconv() {
    if (ok()) ::iconv_close(cd);
  }
  bool ok() const { return cd != reinterpret_cast<iconv_t>(-1); }
  iconv_t cd;
};

}  // namespace

std::unique_ptr<TerminalCharset> TerminalCharset::open(std::string_view codeset) {
  if (codeset.empty() || names_utf8(codeset)) return nullptr;
  const std::string name(codeset);
  iconv_t typed = ::iconv_open("UTF-8", name.c_str());
  if (typed == reinterpret_cast<iconv_t>(-1)) return nullptr;
  Iconv back(name.c_str(), "UTF-8");  // checked both ways before use
  if (!back.ok()) {
    ::iconv_close(typed);
    return nullptr;
  }
  return std::unique_ptr<TerminalCharset>(new TerminalCharset(name, typed));
}

TerminalCharset::TerminalCharset(std::string codeset, iconv_t typed) : codeset_(std::move(codeset)), typed_(typed) {
  Iconv to_set(codeset_.c_str(), "UTF-8");
  for (int b = 0; b < 256; ++b) {
    std::string& cell = cells_[static_cast<std::size_t>(b)];
    // Each glyph is one cell: a glyph that is no single character of the set
    // would not be, so it is '?' too.
    if (!convert_one(to_set.cd, cp850::cell_utf8(static_cast<std::uint8_t>(b)), cell)) cell.assign(1, '?');  // not = "?": gcc 12 -O3 warns falsely (-Wrestrict)
  }
}

TerminalCharset::~TerminalCharset() { ::iconv_close(typed_); }

std::string TerminalCharset::from_utf8(std::string_view utf8) const {
  Iconv to_set(codeset_.c_str(), "UTF-8");
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t n = std::min(cp850::utf8_length(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
    if (!convert_one(to_set.cd, utf8.substr(i, n), out)) out += '?';
    i += n;
  }
  return out;
}

std::string TerminalCharset::to_utf8(std::string_view text) const {
  std::string out;
  std::string pending(text);
  Iconv from_set("UTF-8", codeset_.c_str());
  std::vector<char> buf(text.size() * 4 + 16);
  char* src = pending.data();
  std::size_t src_left = pending.size();
  while (src_left > 0) {
    char* dst = buf.data();
    std::size_t dst_left = buf.size();
    const std::size_t r = ::iconv(from_set.cd, &src, &src_left, &dst, &dst_left);
    out.append(buf.data(), static_cast<std::size_t>(dst - buf.data()));
    if (r != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) continue;
    out += '?';  // no character of the set, or one cut at the end
    ++src;
    --src_left;
  }
  return out;
}

void TerminalCharset::typed_to_utf8(std::string_view typed, std::string& out) {
  pending_.append(typed);
  char* src = pending_.data();
  std::size_t src_left = pending_.size();
  char buf[1024];
  while (src_left > 0) {
    char* dst = buf;
    std::size_t dst_left = sizeof buf;
    const std::size_t r = ::iconv(typed_, &src, &src_left, &dst, &dst_left);
    out.append(buf, static_cast<std::size_t>(dst - buf));
    if (r != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) continue;
    if (errno == EINVAL) break;  // the rest of a character is still to come
    out += '\xFF';               // EILSEQ: refused by the decoder
    ++src;
    --src_left;
  }
  pending_.erase(0, pending_.size() - src_left);
}

namespace {

// The name setlocale(LC_CTYPE, "") would take: LC_ALL, LC_CTYPE, then LANG,
// the first that is set and not empty.
std::string_view locale_name_for_ctype() {
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = std::getenv(var);
    if (v && *v) return v;
  }
  return {};
}

bool utf8_by_name(std::string_view name) {
  if (name.empty() || name == "C" || name == "POSIX") return true;  // the default
  name = name.substr(0, name.find('@'));
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  return names_utf8(name.substr(dot + 1));
}

}  // namespace

std::string locale_codeset() {
  std::string codeset = "UTF-8";
  // Where the locale's name says it (C, POSIX, none, or a .UTF-8 one), the
  // answer is UTF-8 whatever the locale files hold: nothing is loaded.
  if (utf8_by_name(locale_name_for_ctype())) return codeset;
  // The character set is LC_CTYPE's alone: the other categories are not
  // loaded (each is files to open and read).
  if (const char* name = std::setlocale(LC_CTYPE, "")) {
    const bool plain = std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0;
    if (!plain) codeset = ::nl_langinfo(CODESET);
  }
  std::setlocale(LC_CTYPE, "C");
  return codeset;
}

}  // namespace teinvox
