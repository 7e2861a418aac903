// ASCII letter case, as the program's words and names know it: only A..Z
// and a..z change case, whatever the locale.
#pragma once

#include <cstddef>
#include <string_view>

namespace teinvox {

constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The same letters in any case.
constexpr bool same_letters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

}  // namespace teinvox
