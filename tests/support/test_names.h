// Readable names for the cases of parameterised tests: the case's index
// and its description, letters and digits kept, anything else one "_".
#pragma once

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

namespace teinvox::testing {

inline std::string case_name(std::size_t index, std::string_view what) {
  constexpr std::size_t kLongest = 48;
  std::string name = std::to_string(index);
  bool gap = true;
  for (unsigned char c : what) {
    if (name.size() >= kLongest) break;
    if (c < 0x80 && std::isalnum(c)) {
      if (gap) name += '_';
      name += static_cast<char>(c);
      gap = false;
    } else {
      gap = true;
    }
  }
  return name;
}

// For INSTANTIATE_TEST_SUITE_P: names each case by `describe(param)`.
template <class Describe>
auto named_by(Describe describe) {
  return [describe](const auto& info) { return case_name(info.index, describe(info.param)); };
}

}  // namespace teinvox::testing
