// The message table: every text the run-time writes, by identifier, as code
// page 850 bytes.
#include <algorithm>
#include <iterator>

#include "runtime/errors.h"

namespace teinvox {
namespace {

// Numbered errors are found under 0x1000 + their number, every other code
// and text under its own value.
constexpr std::uint16_t id(ErrorCode code) {
  // Finds the French text of an identifier by binary search in a constant table. The id overloads
  // compute the rows' keys at compile time, so the rows follow the enum values, and message_text
  // brings a caller's identifier to the same keys before it searches. The search relies on
  // ascending order, which is checked during the build. An identifier without a row gets the text
  // of error 255.
  return is_numbered(code) ? static_cast<std::uint16_t>(kNumberedBase + number(code)) : number(code);
}
// TextId values start at 0x8000, above the numbered rows (0x1002 to 0x10FF), so they need no shift
// to stay apart from them.
constexpr std::uint16_t id(TextId text) { return static_cast<std::uint16_t>(text); }

struct Message {
  std::uint16_t id;
  // Views a string literal, which lives as long as the program, so the view can be handed out
  // without a copy. A literal is split where a hex digit follows an escape: unsplit, the e of "es"
  // would be read as part of \x82.
  std::string_view text;
};

// Sorted by identifier.
constexpr Message kMessages[] = {
    {id(ErrorCode::kSyntax), "Erreur de syntaxe"},
    {id(ErrorCode::kReturnWithoutGosub), "RETURN sans GOSUB"},
    {id(ErrorCode::kOutOfData), "Donn\x82" "es \x82" "puis\x82" "es"},
    {id(ErrorCode::kIllegalFunctionCall), "Appel de fonction interdit"},
    {id(ErrorCode::kOverflow), "D\x82" "passement de capacit\x82"},
    {id(ErrorCode::kOutOfMemory), "M\x82" "moire insuffisante"},
    {id(ErrorCode::kSubscriptOutOfRange), "Indice en dehors des limites"},
    {id(ErrorCode::kDuplicateDefinition), "Cette d\x82" "finition existe d\x82" "j\x85"},
    {id(ErrorCode::kDivisionByZero), "Division par z\x82" "ro"},
    {id(ErrorCode::kTypeMismatch), "Types incompatibles"},
    {id(ErrorCode::kOutOfStringSpace), "Espace pour cha\x8C" "nes satur\x82"},
    {id(ErrorCode::kStringFormulaTooComplex), "Formule de cha\x8C" "ne trop complexe"},
    {id(ErrorCode::kNoResume), "RESUME absent"},
    {id(ErrorCode::kResumeWithoutError), "RESUME sans erreur"},
    {id(ErrorCode::kDeviceTimeout), "D\x82" "lai d'attente du p\x82" "riph\x82" "rique \x82" "coul\x82"},
    {id(ErrorCode::kDeviceFault), "D\x82" "faillance du p\x82" "riph\x82" "rique"},
    {id(ErrorCode::kOutOfPaper), "Attente papier"},
    {id(ErrorCode::kCaseElseExpected), "CASE ELSE attendu"},
    {id(ErrorCode::kVariableRequired), "Variable requise"},
    {id(ErrorCode::kFieldOverflow), "D\x82" "bordement de champ avec FIELD"},
    {id(ErrorCode::kInternalError), "Erreur interne"},
    {id(ErrorCode::kBadFileNameOrNumber), "Nom ou num\x82" "ro de fichier incorrect"},
    {id(ErrorCode::kFileNotFound), "Fichier non trouv\x82"},
    {id(ErrorCode::kBadFileMode), "Mode d'acc\x8A" "s au fichier incorrect"},
    {id(ErrorCode::kFileAlreadyOpen), "Fichier d\x82" "j\x85 ouvert"},
    {id(ErrorCode::kFieldStatementActive), "Instruction FIELD active"},
    {id(ErrorCode::kDeviceIo), "Erreur d'entr\x82" "e/sortie sur p\x82" "riph\x82" "rique"},
    {id(ErrorCode::kFileAlreadyExists), "Ce fichier existe d\x82" "j\x85"},
    {id(ErrorCode::kBadRecordLength), "Longueur d'enregistrement incorrecte"},
    {id(ErrorCode::kDiskFull), "Disque satur\x82"},
    {id(ErrorCode::kInputPastEnd), "Entr\x82" "e hors des limites du fichier"},
    {id(ErrorCode::kBadRecordNumber), "Num\x82" "ro d'enregistrement incorrect"},
    {id(ErrorCode::kBadFileName), "Nom de fichier incorrect"},
    {id(ErrorCode::kTooManyFiles), "Trop de fichiers"},
    {id(ErrorCode::kDeviceUnavailable), "P\x82" "riph\x82" "rique non disponible"},
    {id(ErrorCode::kCommBufferOverflow), "D\x82" "passement de capacit\x82 du tampon de communication"},
    {id(ErrorCode::kPermissionDenied), "Acc\x8A" "s refus\x82"},
    {id(ErrorCode::kDiskNotReady), "Disque non pr\x88t"},
    {id(ErrorCode::kDiskMedia), "Disque d\x82" "fectueux"},
    {id(ErrorCode::kAdvancedFeature), "Caract\x82" "ristique avanc\x82" "e non disponible"},
    {id(ErrorCode::kRenameAcrossDisks), "RENAME sur disque diff\x82" "rent"},
    {id(ErrorCode::kPathFileAccess), "Erreur de chemin d'acc\x8A" "s/d'acc\x8A" "s au fichier"},
    {id(ErrorCode::kPathNotFound), "Chemin d'acc\x8A" "s introuvable"},
    {id(ErrorCode::kUnprintable), "Erreur non imprimable"},
    {id(TextId::kRedo), "Recommencer depuis le d\x82" "but"},
    {id(TextId::kKeyWait), "Appuyez sur une touche pour retourner au syst\x8A" "me"},
    {id(TextId::kIn), " dans "},
    {id(TextId::kOf), " de "},
    {id(TextId::kLine), "ligne "},
    {id(TextId::kModule), "module "},
    {id(TextId::kAtAddress), " \x85 l'adresse "},
    {id(TextId::kBreak), "*Rupture*"},
    {id(ErrorCode::kStringSpaceCorrupt), "Espace pour cha\x8C" "nes alt\x82" "r\x82"},
    {id(ErrorCode::kStackOverflow), "Pile satur\x82" "e"},
    {id(ErrorCode::kDosVersion), "Version de DOS 2.10 ou ult\x82" "rieure requise"},
    {id(ErrorCode::kInitialisation), "Erreur durant l'initialisation de l'ex\x82" "cution"},
    {id(ErrorCode::kStartupMemory), "M\x82" "moire insuffisante"},
    {id(ErrorCode::kMemoryChainDamaged), "Erreur dans la zone m\x82" "moire allou\x82" "e au DOS"},
    {id(ErrorCode::kFarHeapDamaged), "Pile lointaine alt\x82" "r\x82" "e"},
};

// Equal identifiers fail as well as falling ones. ErrorCode::kBreak and TextId::kBreak are both
// 0x800D, so they share one row; a second row for that value would make this false.
constexpr bool sorted_by_id() {
  for (std::size_t i = 1; i < std::size(kMessages); ++i)
    if (kMessages[i - 1].id >= kMessages[i].id) return false;
  return true;
}
// A misplaced row stops the build; otherwise the binary search could miss a text that is in the
// table.
static_assert(sorted_by_id());

}  // namespace

std::string_view message_text(std::uint16_t identifier) {
  // Error 53 becomes 0x1035, while 0x1035 itself passes unchanged, so both reach the same row. 0
  // becomes 0x1000, which has no row, so kNone gives the fallback text.
  const std::uint16_t key =
      identifier <= kLastNumberedError ? static_cast<std::uint16_t>(kNumberedBase + identifier) : identifier;
  // Lands on the first row not below the key, which may be a neighbour: error 8 gives 0x1008, and
  // the search stops at 0x1009.
  auto it = std::lower_bound(std::begin(kMessages), std::end(kMessages), key,
                             [](const Message& m, std::uint16_t v) { return m.id < v; });
  // The end test comes first because a key above 0x9804 leaves no row to read.
  if (it != std::end(kMessages) && it->id == key) return it->text;
  // Goes one level deep: kUnprintableText is 0x10FF, too large to be shifted again, and has a row.
  // Without that row the call would repeat without end.
  return message_text(kUnprintableText);
}

}  // namespace teinvox
