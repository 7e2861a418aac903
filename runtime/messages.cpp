// The message table: every text the run-time writes, by identifier, as code
// page 850 bytes. Numbered error n has identifier 0x1000 + n.
#include <algorithm>
#include <iterator>

#include "runtime/run_state.h"

namespace teinvox {
namespace {

// Maps an identifier to its message through a constant table whose keys are written out as
// numbers. message_text first lifts a plain error number into the 0x1000 range, then runs a binary
// search and accepts an exact match, falling back to the row 0x10FF. The strictly rising order
// that the search needs is proved at compile time.
struct Message {
  // For a numbered error the low byte is the error number in hexadecimal: error 61 is 0x3D, hence
  // 0x103D. A new row must go in at its sorted place.
  std::uint16_t id;
  std::string_view text;
};

// Sorted by identifier.
constexpr Message kMessages[] = {
    {0x1002, "Erreur de syntaxe"},
    {0x1003, "RETURN sans GOSUB"},
    {0x1004, "Donn\x82" "es \x82" "puis\x82" "es"},
    {0x1005, "Appel de fonction interdit"},
    {0x1006, "D\x82" "passement de capacit\x82"},
    {0x1007, "M\x82" "moire insuffisante"},
    {0x1009, "Indice en dehors des limites"},
    {0x100A, "Cette d\x82" "finition existe d\x82" "j\x85"},
    {0x100B, "Division par z\x82" "ro"},
    {0x100D, "Types incompatibles"},
    {0x100E, "Espace pour cha\x8C" "nes satur\x82"},
    {0x1010, "Formule de cha\x8C" "ne trop complexe"},
    {0x1013, "RESUME absent"},
    {0x1014, "RESUME sans erreur"},
    {0x1018, "D\x82" "lai d'attente du p\x82" "riph\x82" "rique \x82" "coul\x82"},
    {0x1019, "D\x82" "faillance du p\x82" "riph\x82" "rique"},
    {0x101B, "Attente papier"},
    {0x1027, "CASE ELSE attendu"},
    {0x1028, "Variable requise"},
    {0x1032, "D\x82" "bordement de champ avec FIELD"},
    {0x1033, "Erreur interne"},
    {0x1034, "Nom ou num\x82" "ro de fichier incorrect"},
    {0x1035, "Fichier non trouv\x82"},
    {0x1036, "Mode d'acc\x8A" "s au fichier incorrect"},
    {0x1037, "Fichier d\x82" "j\x85 ouvert"},
    {0x1038, "Instruction FIELD active"},
    {0x1039, "Erreur d'entr\x82" "e/sortie sur p\x82" "riph\x82" "rique"},
    {0x103A, "Ce fichier existe d\x82" "j\x85"},
    {0x103B, "Longueur d'enregistrement incorrecte"},
    {0x103D, "Disque satur\x82"},
    {0x103E, "Entr\x82" "e hors des limites du fichier"},
    {0x103F, "Num\x82" "ro d'enregistrement incorrect"},
    {0x1040, "Nom de fichier incorrect"},
    {0x1043, "Trop de fichiers"},
    {0x1044, "P\x82" "riph\x82" "rique non disponible"},
    {0x1045, "D\x82" "passement de capacit\x82 du tampon de communication"},
    {0x1046, "Acc\x8A" "s refus\x82"},
    {0x1047, "Disque non pr\x88t"},
    {0x1048, "Disque d\x82" "fectueux"},
    {0x1049, "Caract\x82" "ristique avanc\x82" "e non disponible"},
    {0x104A, "RENAME sur disque diff\x82" "rent"},
    {0x104B, "Erreur de chemin d'acc\x8A" "s/d'acc\x8A" "s au fichier"},
    {0x104C, "Chemin d'acc\x8A" "s introuvable"},
    {0x10FF, "Erreur non imprimable"},
    {0x8000, "Recommencer depuis le d\x82" "but"},
    {0x8007, "Appuyez sur une touche pour retourner au syst\x8A" "me"},
    {0x8008, " dans "},
    {0x8009, " de "},
    {0x800A, "ligne "},
    {0x800B, "module "},
    {0x800C, " \x85 l'adresse "},
    {0x800D, "*Rupture*"},
    {0x9000, "Espace pour cha\x8C" "nes alt\x82" "r\x82"},
    {0x9007, "Pile satur\x82" "e"},
    {0x9800, "Version de DOS 2.10 ou ult\x82" "rieure requise"},
    {0x9801, "Erreur durant l'initialisation de l'ex\x82" "cution"},
    {0x9802, "M\x82" "moire insuffisante"},
    {0x9803, "Erreur dans la zone m\x82" "moire allou\x82" "e au DOS"},
    {0x9804, "Pile lointaine alt\x82" "r\x82" "e"},
};

// Starts at the second row because each step looks back at the one before. The comparison is
// strict, so a repeated identifier is refused too.
constexpr bool sorted_by_id() {
  for (std::size_t i = 1; i < std::size(kMessages); ++i)
    if (kMessages[i - 1].id >= kMessages[i].id) return false;
  return true;
}
// Keeps the precondition of lower_bound at no cost to the run: a table out of order does not
// compile.
static_assert(sorted_by_id());

}  // namespace

std::string_view message_text(std::uint16_t identifier) {
  // 11 becomes 0x100B; 256 and above stay as they are, so 0x800A still finds "ligne ". Error 255
  // becomes 0x10FF, the fallback row itself.
  std::uint16_t id = identifier < 256 ? static_cast<std::uint16_t>(kNumberedBase + identifier) : identifier;
  // The comparison takes a row and a bare number, in the order lower_bound passes them, so no
  // Message has to be built for the key.
  auto it = std::lower_bound(std::begin(kMessages), std::end(kMessages), id,
                             [](const Message& m, std::uint16_t v) { return m.id < v; });
  // A number in a gap stops at the next row: error 60 gives 0x103C and lands on 0x103D, which the
  // equality test rejects.
  if (it != std::end(kMessages) && it->id == id) return it->text;
  // The row 0x10FF must stay in the table, since it is what ends this recursion.
  return message_text(kUnprintableText);
}

}  // namespace teinvox
