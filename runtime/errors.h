// The run-time errors: every code a run can end with, the French message of
// each and the other texts of the report, in one table.
#pragma once

#include <cstdint>
#include <string_view>

namespace teinvox {

// Error codes: 0 none; 1..255 numbered errors (a number without a name of
// its own still has a code: see numbered_error); 0x9000, 0x9007 internal
// failures; 0x9800..0x9804 refusals without place; 0x800D the break, never
// raised, only recorded so that the finish shows the key wait.
enum class ErrorCode : std::uint16_t {
  kNone = 0,
  kSyntax = 2,
  kReturnWithoutGosub = 3,
  kOutOfData = 4,
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kSubscriptOutOfRange = 9,
  kDuplicateDefinition = 10,
  kDivisionByZero = 11,
  kTypeMismatch = 13,
  kOutOfStringSpace = 14,
  kStringFormulaTooComplex = 16,
  kNoResume = 19,
  kResumeWithoutError = 20,
  kDeviceTimeout = 24,
  kDeviceFault = 25,
  kOutOfPaper = 27,
  kCaseElseExpected = 39,
  kVariableRequired = 40,
  kFieldOverflow = 50,
  kInternalError = 51,
  kBadFileNameOrNumber = 52,
  kFileNotFound = 53,
  kBadFileMode = 54,
  kFileAlreadyOpen = 55,
  kFieldStatementActive = 56,
  kDeviceIo = 57,
  kFileAlreadyExists = 58,
  kBadRecordLength = 59,
  kDiskFull = 61,
  kInputPastEnd = 62,
  kBadRecordNumber = 63,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,
  kCommBufferOverflow = 69,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDiskMedia = 72,
  kAdvancedFeature = 73,
  kRenameAcrossDisks = 74,
  kPathFileAccess = 75,
  kPathNotFound = 76,
  kUnprintable = 255,

  kBreak = 0x800D,

  kStringSpaceCorrupt = 0x9000,
  kStackOverflow = 0x9007,

  kDosVersion = 0x9800,
  kInitialisation = 0x9801,
  kStartupMemory = 0x9802,
  kMemoryChainDamaged = 0x9803,
  kFarHeapDamaged = 0x9804,
};

// The largest numbered error; codes above it are internal, refusals or the
// break.
inline constexpr std::uint16_t kLastNumberedError = 255;
// Codes from this one on are refusals without place: message only, no key
// wait, the console not given back.
inline constexpr ErrorCode kFirstRefusal = ErrorCode::kDosVersion;

constexpr std::uint16_t number(ErrorCode code) { return static_cast<std::uint16_t>(code); }
constexpr ErrorCode numbered_error(std::uint8_t n) { return static_cast<ErrorCode>(n); }
constexpr bool is_numbered(ErrorCode code) { return code != ErrorCode::kNone && number(code) <= kLastNumberedError; }
constexpr bool is_refusal(ErrorCode code) { return number(code) >= number(kFirstRefusal); }

// The other texts of the run-time, by identifier.
enum class TextId : std::uint16_t {
  kRedo = 0x8000,       // "Recommencer depuis le début" (the answer's redo)
  kKeyWait = 0x8007,    // "Appuyez sur une touche pour retourner au système"
  kIn = 0x8008,         // " dans "
  kOf = 0x8009,         // " de "
  kLine = 0x800A,       // "ligne "
  kModule = 0x800B,     // "module "
  kAtAddress = 0x800C,  // " à l'adresse "
  kBreak = 0x800D,      // "*Rupture*"
};

// Numbered error n has the identifier 0x1000 + n; every other text its own.
inline constexpr std::uint16_t kNumberedBase = 0x1000;
// The text that every identifier without one of its own gives.
inline constexpr std::uint16_t kUnprintableText = kNumberedBase + kLastNumberedError;

// The text of an identifier, code page 850; an identifier below 256 stands
// for that numbered error.
std::string_view message_text(std::uint16_t identifier);
inline std::string_view message_text(ErrorCode code) { return message_text(number(code)); }
inline std::string_view message_text(TextId id) { return message_text(static_cast<std::uint16_t>(id)); }

// Report texts without an identifier of their own.
namespace texts {

// Stands for the line number and " de " when the failure lies before every
// pair of the line table.
inline constexpr std::string_view kNoLineNumber = "Pas de num\x82" "ro de ligne dans ";

// Faults of the lowest layer: the lead, then the code, then the text.
inline constexpr std::string_view kFaultLead = "erreur d'ex\x82" "cution ";
inline constexpr std::string_view kR6002Code = "R6002";
inline constexpr std::string_view kR6002Text = "- virgule flottante non charg\x82" "e";
inline constexpr std::string_view kR6003Code = "R6003";
inline constexpr std::string_view kR6003Text = "- entier divis\x82 par 0";

}  // namespace texts

}  // namespace teinvox
