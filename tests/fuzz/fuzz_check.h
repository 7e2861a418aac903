// Property checks of the fuzz targets: a broken property is a crash, so that
// libFuzzer keeps the input that broke it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace teinvox::fuzz {

// Fails the run with the property and the bytes it was checked on.
[[noreturn]] inline void property_failed(const char* property, std::string_view bytes) {
  std::fprintf(stderr, "property broken: %s\n  on bytes:", property);
  for (unsigned char b : bytes) std::fprintf(stderr, " %02X", b);
  std::fprintf(stderr, "\n");
  std::abort();
}

}  // namespace teinvox::fuzz

// CHECK_PROPERTY(condition, bytes): bytes is what the message shows (the text
// the property is about).
#define CHECK_PROPERTY(condition, bytes)                                     \
  do {                                                                       \
    if (!(condition)) ::teinvox::fuzz::property_failed(#condition, (bytes)); \
  } while (0)
