// The fixed texts of the generated palette program, shared by the generator
// that writes them and the reader that recognises them.
#pragma once

#include <array>
#include <string_view>

namespace teinvox::palette_texts {

// Per-channel texts, indexed by ColourChannel (red, blue, green).
struct ChannelTexts {
  std::string_view full;        // start value 63
  std::string_view empty;       // start value 0
  std::string_view start;       // the start line before its value
  std::string_view rise;        // the step lines before their value
  std::string_view fall;
  std::string_view clamp_low;
  std::string_view clamp_high;
};

inline constexpr std::array<ChannelTexts, 3> channels{{
    {"r=63", "r=0", "r=", "r=r+", "r=r-", "IF r < 0 THEN r = 0", "if r>63 then r=63"},
    {"b=63", "b=0", "b=", "b=b+", "b=b-", "IF b < 0 THEN b = 0", "if b>63 then b=63"},
    {"v=63", "v=0", "v=", "v=v+", "v=v-", "IF v < 0 THEN v = 0", "if v>63 then v=63"},
}};

inline constexpr std::array<std::string_view, 2> opening{"screen 13", "dim a(256) as long"};
// The segment line: kSegmentFor, start, kSegmentTo, end.
inline constexpr std::string_view kSegmentFor = "for z=";
inline constexpr std::string_view kSegmentTo = " to ";
inline constexpr std::array<std::string_view, 3> kBlockEnd{
    "vert%=int(v):bleu%=int(b):rouge%=int(r)", "a(z)=65536*bleu%+256*vert%+rouge%", "next"};
inline constexpr std::array<std::string_view, 9> closing{
    "a(255)=65536*63+256*63+63",   "palette using a",
    "for i=0 to 256",              "line(20+i,80)-(20+i,120),i",
    "line (19,80)-(19,120),255",   "line (19,80)-(275,80),255",
    "line (19,120)-(275,120),255", "next",
    "sleep"};

}  // namespace teinvox::palette_texts
