# Shared by the end-to-end scripts that drive the real binary in tmux panes.
# The script sets `work` (its temporary directory) and `sock_prefix` before
# sourcing this; each case then runs with `case` and `dir` set by its start.
command -v tmux >/dev/null || { echo "tmux is needed for this test"; exit 1; }
sock="$sock_prefix"
tm() { tmux -L "$sock" -f "$work/tmux.conf" "$@"; }
end_server() {
  end_program
  tm kill-server 2>/dev/null
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$sock"
}
# end_program: a run the case left going is ended with SIGTERM and waited for
# (its pane's shell writes rc), so that no process outlives the case and the
# server's hang-up never lands while the program is still exiting.
end_program() {
  [[ -n "${dir:-}" && -s "$dir/pid" && ! -s "$dir/rc" ]] || return 0
  local pid
  pid=$(cat "$dir/pid")
  kill -CONT "$pid" 2>/dev/null
  kill -TERM "$pid" 2>/dev/null || return 0
  for _ in $(seq 100); do
    [[ -s "$dir/rc" ]] && return 0
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.05
  done
}
# new_server CASE: each case has a tmux server of its own, so that a server
# still going away cannot take the next case's session with it.
new_server() {
  end_server
  case=$1
  sock="$sock_prefix-$case"
}
cleanup() { end_server; rm -rf "$work"; }
trap cleanup EXIT
printf 'set -g status off\nset -g default-terminal xterm-256color\nset -g escape-time 0\n' >"$work/tmux.conf"
failures=0
fail() { echo "FAIL [$case]: $*"; failures=$((failures + 1)); }
show() { screen | sed 's/^/    | /'; }

screen() { tm capture-pane -p -t t; }
row() { screen | sed -n "${1}p"; }
region() { tm display -p -t t '#{scroll_region_upper} #{scroll_region_lower}'; }  # 0-based rows
cursor() { tm display -p -t t '#{cursor_y} #{cursor_x}'; }  # 0-based row, column

# wait_for TEXT: until the screen shows it (10 s at most).
wait_for() {
  for _ in $(seq 200); do screen | grep -qF -- "$1" && return 0; sleep 0.05; done
  fail "screen never showed '$1'"; show; return 1
}
wait_end() {
  for _ in $(seq 200); do [[ -s "$dir/stty.after" ]] && return 0; sleep 0.05; done
  fail "the program did not end"; show; return 1
}
# end_key_wait: presses x until the run ends. A key that comes within the
# prompt's short pause is discarded, and under load the pause may not be over
# when the prompt shows: then another x is needed.
end_key_wait() {
  for _ in $(seq 20); do
    tm send-keys -t t -l x
    for _ in $(seq 10); do [[ -s "$dir/stty.after" ]] && return 0; sleep 0.1; done
  done
  fail "no key ended the key wait"; show; return 1
}
expect_row() {  # expect_row N TEXT
  local got; got=$(row "$1")
  [[ "$got" == "$2" ]] || fail "row $1 is '$got', expected '$2'"
}
expect_cursor() {  # expect_cursor ROW COL (1-based)
  local got; got=$(cursor)
  [[ "$got" == "$(($1 - 1)) $(($2 - 1))" ]] || fail "cursor at $got (0-based), expected row $1 column $2"
}
expect_rc() {
  [[ "$(cat "$dir/rc" 2>/dev/null)" == "$1" ]] || fail "exit code '$(cat "$dir/rc" 2>/dev/null)', expected $1"
}
expect_stty_kept() {
  cmp -s "$dir/stty.before" "$dir/stty.after" || fail "terminal settings changed: $(cat "$dir/stty.before") -> $(cat "$dir/stty.after")"
}
type_line() { tm send-keys -t t -l "$1"; tm send-keys -t t Enter; }

question="Combien de couleurs dans votre palette ?"
names="couleurs disponibles: rouge, bleu, vert, jaune, blanc, noir et violet"
