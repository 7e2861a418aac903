# Sourced by a bash of its own (bash --norc --noprofile): loads
# bash-completion, lets its loader find teinvox's completion where
# XDG_DATA_DIRS points, prints `complete -p teinvox`, then completes each
# command line read from standard input as bash would (the words split at
# blanks and at COMP_WORDBREAKS' = and :, the cursor at the end) and prints
# "LINE|MATCHES|OPTIONS": the matches sorted, the compopt options asked for.
source /usr/share/bash-completion/bash_completion
_completion_loader teinvox
complete -p teinvox

# compopt outside of a completion that readline runs: what it was asked.
compopt() { asked+=("$@"); }

set -f
while IFS= read -r line; do
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMP_WORDS=()
  for word in $line; do
    # "--view=gr" is the three words "--view" "=" "gr".
    while [[ $word =~ ^([^=:]*)([=:]+)(.*)$ ]]; do
      [[ -n ${BASH_REMATCH[1]} ]] && COMP_WORDS+=("${BASH_REMATCH[1]}")
      COMP_WORDS+=("${BASH_REMATCH[2]}")
      word=${BASH_REMATCH[3]}
    done
    [[ -n $word ]] && COMP_WORDS+=("$word")
  done
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  asked=()
  _teinvox teinvox "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  matches=$( ((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | tr '\n' ' ')
  printf '%s|%s|%s\n' "$line" "${matches% }" "${asked[*]}"
done
