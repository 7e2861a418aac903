// Texts of the run-time that have no message identifier (code page 850).
#pragma once

#include <string_view>

namespace teinvox::texts {

// Stands for the line number and " de " when the failure lies before every
// pair of the line table.
inline constexpr std::string_view kNoLineNumber = "Pas de num\x82" "ro de ligne dans ";

// Faults of the lowest layer: the lead, then the code, then the text.
inline constexpr std::string_view kFaultLead = "erreur d'ex\x82" "cution ";
inline constexpr std::string_view kR6002Code = "R6002";
inline constexpr std::string_view kR6002Text = "- virgule flottante non charg\x82" "e";
inline constexpr std::string_view kR6003Code = "R6003";
inline constexpr std::string_view kR6003Text = "- entier divis\x82 par 0";

}  // namespace teinvox::texts
