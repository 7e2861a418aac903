// Scan codes of the PC keyboard (BIOS enhanced services) for keys that give
// no character (Key::ch is 0). Character keys carry their code page 850
// byte in Key::ch; control keys their control code (Enter 13, Tab 9, ...).
#pragma once

#include <cstdint>

namespace teinvox::scan {

inline constexpr std::uint8_t kEsc = 0x01;
inline constexpr std::uint8_t kCtrl2 = 0x03;  // Ctrl-2 gives (0, 0x03)
inline constexpr std::uint8_t kBackspace = 0x0E;
inline constexpr std::uint8_t kTab = 0x0F;  // Shift-Tab gives (0, 0x0F)
inline constexpr std::uint8_t kEnter = 0x1C;

inline constexpr std::uint8_t kF1 = 0x3B;  // F1..F10: 0x3B..0x44
inline constexpr std::uint8_t kF11 = 0x85, kF12 = 0x86;
inline constexpr std::uint8_t kShiftF1 = 0x54;  // ..0x5D
inline constexpr std::uint8_t kShiftF11 = 0x87, kShiftF12 = 0x88;
inline constexpr std::uint8_t kCtrlF1 = 0x5E;  // ..0x67
inline constexpr std::uint8_t kCtrlF11 = 0x89, kCtrlF12 = 0x8A;
inline constexpr std::uint8_t kAltF1 = 0x68;  // ..0x71
inline constexpr std::uint8_t kAltF11 = 0x8B, kAltF12 = 0x8C;

inline constexpr std::uint8_t kHome = 0x47, kUp = 0x48, kPgUp = 0x49;
inline constexpr std::uint8_t kLeft = 0x4B, kRight = 0x4D;
inline constexpr std::uint8_t kEnd = 0x4F, kDown = 0x50, kPgDn = 0x51;
inline constexpr std::uint8_t kIns = 0x52, kDel = 0x53;

inline constexpr std::uint8_t kCtrlLeft = 0x73, kCtrlRight = 0x74;
inline constexpr std::uint8_t kCtrlEnd = 0x75, kCtrlPgDn = 0x76, kCtrlHome = 0x77;
inline constexpr std::uint8_t kCtrlPgUp = 0x84;
inline constexpr std::uint8_t kCtrlUp = 0x8D, kCtrlDown = 0x91;
inline constexpr std::uint8_t kCtrlIns = 0x92, kCtrlDel = 0x93;

// Alt with a letter: the scan code of the letter's key.
inline constexpr std::uint8_t kAltQ = 0x10;  // Q W E R T Y U I O P: 0x10..0x19
inline constexpr std::uint8_t kAltA = 0x1E;  // A S D F G H J K L: 0x1E..0x26
inline constexpr std::uint8_t kAltZ = 0x2C;  // Z X C V B N M: 0x2C..0x32
// Alt with 1..9, 0, -, =: 0x78..0x83.
inline constexpr std::uint8_t kAlt1 = 0x78, kAltEquals = 0x83;

inline constexpr std::uint8_t kAltHome = 0x97, kAltUp = 0x98, kAltPgUp = 0x99;
inline constexpr std::uint8_t kAltLeft = 0x9B, kAltRight = 0x9D, kAltEnd = 0x9F;
inline constexpr std::uint8_t kAltDown = 0xA0, kAltPgDn = 0xA1;
inline constexpr std::uint8_t kAltIns = 0xA2, kAltDel = 0xA3;

}  // namespace teinvox::scan

// Character codes of the control keys that the line editor acts on (the
// codes Ctrl with a letter gives, and the PC's cursor-moving codes).
namespace teinvox::ctrl {

inline constexpr std::uint8_t kCtrlB = 0x02;      // previous word
inline constexpr std::uint8_t kCtrlC = 0x03;      // the break
inline constexpr std::uint8_t kCtrlE = 0x05;      // delete to the end
inline constexpr std::uint8_t kCtrlF = 0x06;      // next word
inline constexpr std::uint8_t kBell = 0x07;       // Ctrl-G
inline constexpr std::uint8_t kBackspace = 0x08;
inline constexpr std::uint8_t kTab = 0x09;
inline constexpr std::uint8_t kLineFeed = 0x0A;   // Ctrl-J, Ctrl-Enter
inline constexpr std::uint8_t kHome = 0x0B;       // Ctrl-K
inline constexpr std::uint8_t kFormFeed = 0x0C;   // Ctrl-L
inline constexpr std::uint8_t kEnter = 0x0D;
inline constexpr std::uint8_t kEnd = 0x0E;        // Ctrl-N
inline constexpr std::uint8_t kCtrlR = 0x12;      // insert mode on or off
inline constexpr std::uint8_t kCtrlT = 0x14;      // the function-key row
inline constexpr std::uint8_t kCtrlU = 0x15;      // erase the line
inline constexpr std::uint8_t kEsc = 0x1B;
inline constexpr std::uint8_t kRight = 0x1C;      // Ctrl-backslash
inline constexpr std::uint8_t kLeft = 0x1D;       // Ctrl-]
inline constexpr std::uint8_t kUp = 0x1E;         // Ctrl-^
inline constexpr std::uint8_t kDown = 0x1F;       // Ctrl-_
inline constexpr std::uint8_t kSuperscriptTwo = 0xFD;  // "²", which the editor ignores

}  // namespace teinvox::ctrl

// On a terminal, Ctrl+Break is SIGINT (a terminal's BREAK, or kill -INT);
// Ctrl+Num Lock (pause) is typed as Ctrl-Delete and Ctrl+Print Screen
// (printer echo) as Ctrl-Insert. The decoder gives them as Key::Special.
