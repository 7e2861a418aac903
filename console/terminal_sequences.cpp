/*
 * Appends numbered control sequences to the caller's string, shortened where their form allows.
 */
#include "console/terminal_sequences.h"

#include <charconv>

namespace teinvox {
namespace {

void append_number(std::string& out, int n) {
  // Room for a 32-bit int's sign and ten digits, so the conversion cannot fail.
  char digits[12];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, end);
}

}  // namespace

void ParamSeq::append(std::string& out, int n, int m, bool omit_ones) const {
  if (!present()) return;
  out += before;
  const bool omit = omit_ones && csi;
  if (count == 1) {
    if (!(omit && n == 1)) append_number(out, n + offset);
  } else if (omit && m == 1) {
    if (n != 1) append_number(out, n + offset);
  } else {
    // A leading 1 stays when m differs: 1;5 is sent whole.
    append_number(out, n + offset);
    out += between;
    append_number(out, m + offset);
  }
  out += after;
}

}  // namespace teinvox
