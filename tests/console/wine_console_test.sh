#!/usr/bin/env bash
# The Windows console host under wine in a real terminal (a tmux pane): keys
# arrive as console key records and reach the line editor as the same keys,
# Ctrl-C at a prompt is the break key, and the program then waits for a key
# and ends with status 0. Wine draws the edit line's cursor moves wrongly, so
# only what the answers lead to is checked, never the edit line itself.
#   wine_console_test.sh WINDOWS_BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
work=$(mktemp -d)
socket="tx2velkara-wine-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

"$wine" "$build/make-demo-disk.exe" "Z:$(tr / '\\' <<<"$work/disk")" >/dev/null
tmux -L "$socket" new-session -d -x 80 -y 50 \
  "cd '$work/disk' && '$wine' '$build/tx2velkara.exe'; echo \"status \$?\" >'$work/status'; sleep 60"

screen() { tmux -L "$socket" capture-pane -p -S -200; }
waitFor() {
  for _ in $(seq 300); do
    if screen | grep -qF -- "$1"; then return 0; fi
    sleep 0.1
  done
  echo "never shown: $1"
  screen
  exit 1
}
keys() { tmux -L "$socket" send-keys "$@"; }

waitFor "Hit key to exit"
keys x
waitFor "Name of Setup File?"
# "sXtup.s01Q2" mended with Backspace, Left, Del and overwriting. (Wine's
# console does not pass Home on from every terminal.)
keys -l "sXtup.s01Q2"
keys BSpace Left DC Left Left Left Left Left Left Left Left
keys -l e
keys Enter
waitFor " 1 -STR LOW"
waitFor "Voice to do by number?"
keys -l 2
keys Enter
waitFor "Waves in STRINGS"
waitFor "Name of Velkara Voice File"
keys -l de
keys C-c
waitFor "*Break*"
waitFor "Hit any key to return to system"
# Keys typed during the brief pause after the message are thrown away.
sleep 1.5
keys z
for _ in $(seq 100); do [ -s "$work/status" ] && break; sleep 0.1; done
[ "$(cat "$work/status" 2>/dev/null)" = "status 0" ] || { echo "no end with status 0"; screen; exit 1; }
if screen | grep -qF "Error somewhere"; then echo "the break key led to the error screen"; screen; exit 1; fi
[ ! -e "$work/disk/STRINGS.O01" ]
echo "console keys, break key and its end under wine"
