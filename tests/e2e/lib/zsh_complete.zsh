# zsh -f zsh_complete.zsh FPATH-DIR OUT LINE...: starts an interactive zsh
# on a pseudo-terminal (zpty) with FPATH-DIR first in its fpath and compinit
# run, writes to OUT the function that completes teinvox, then types each
# LINE and Tab and writes "--line LINE", the matches offered, one a line,
# and "--end". compadd is wrapped to see the matches: a call that only
# computes (-O, -A, -D) is left alone.
zmodload zsh/zpty || exit 1
dir=$1 zc_out=$2
shift 2
: >$zc_out
zpty zc zsh -f -i
zpty -w zc "PS1=''; fpath=($dir \$fpath); autoload -Uz compinit; compinit -u -D"
zpty -w zc "zc_out=$zc_out; print -r -- \"\${_comps[teinvox]:-none}\" >>\$zc_out"
for i in {1..200}; do
  [[ -s $zc_out ]] && break
  sleep 0.05
done
zpty -w zc 'bindkey "^I" complete-word; zstyle ":completion:*" insert-tab false'
zpty -w zc 'compadd() { if [[ ${@[1,(i)(-|--)]} == *-[OAD]\ * ]]; then builtin compadd "$@"; return; fi; local -a zc_hits; builtin compadd -O zc_hits "$@"; (( $#zc_hits )) && print -rl -- $zc_hits >>$zc_out; builtin compadd "$@"; }'
zpty -w zc 'zc_end() { print -r -- --end >>$zc_out; comppostfuncs=(zc_end) }; comppostfuncs=(zc_end)'
for line in "$@"; do
  print -r -- "--line $line" >>$zc_out
  zpty -w -n zc "$line"$'\t'
  for i in {1..200}; do
    [[ $(tail -1 $zc_out) == --end ]] && break
    sleep 0.05
  done
  zpty -w -n zc $'\x15'
done
zpty -d zc
