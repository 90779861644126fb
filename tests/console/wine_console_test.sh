#!/usr/bin/env bash
# The Windows console host under wine in a real terminal (a tmux pane): keys
# arrive as console key records and reach the line editor as the same keys,
# Ctrl-C at a prompt is the break key, and the program then waits for a key
# and ends with status 0; in a folder without a setup file the error screen
# ends with status 1 and the line on standard error on a row of its own; a
# name beyond ASCII on standard error shows as typed. Wine draws the edit
# line's cursor moves wrongly, so only what the answers lead to is checked,
# never the edit line itself.
#   wine_console_test.sh WINDOWS_BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
work=$(mktemp -d)
socket="tx2velkara-wine-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

"$wine" "$build/make-demo-disk.exe" "Z:$(tr / '\\' <<<"$work/disk")" >/dev/null
# Runs the program in FOLDER in a new pane, with the ARGUMENTs (no quote in
# them) in a UTF-8 locale; the status goes to $work/status. A server told to
# end may still answer on its socket for a moment, so each run gets a socket
# of its own.
runs=0
startIn() {  # FOLDER [ARGUMENT...]
  local folder=$1 arguments=""
  shift
  for argument in "$@"; do arguments+=" '$argument'"; done
  rm -f "$work/status"
  tmux -L "$socket" kill-server 2>/dev/null || true
  runs=$((runs + 1))
  socket="tx2velkara-wine-$$-$runs"
  tmux -L "$socket" new-session -d -x 80 -y 50 \
    "cd '$folder' && LC_ALL=C.UTF-8 '$wine' '$build/tx2velkara.exe'$arguments; echo \"status \$?\" >'$work/status'; sleep 3600"
}
startIn "$work/disk"

screen() { tmux -L "$socket" capture-pane -p -S -200; }
# Every wait is for a condition; its time limit only ends a wait for what
# will never come.
limit=120
waitFor() {
  local deadline=$((SECONDS + limit))
  until screen | grep -qF -- "$1"; do
    [ "$SECONDS" -lt "$deadline" ] || { echo "never shown: $1"; screen; exit 1; }
    sleep 0.1
  done
}
ended() { [ -s "$work/status" ]; }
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
# Keys typed during the brief pause after the message are thrown away, so a
# key is pressed again until the program has ended.
deadline=$((SECONDS + limit))
while ! ended && [ "$SECONDS" -lt "$deadline" ]; do
  keys z
  for _ in 1 2 3 4 5; do ended && break; sleep 0.1; done
done
endsWith() {
  local deadline=$((SECONDS + limit))
  until ended || [ "$SECONDS" -ge "$deadline" ]; do sleep 0.1; done
  [ "$(cat "$work/status" 2>/dev/null)" = "status $1" ] || { echo "no end with status $1"; screen; exit 1; }
}
endsWith 0
if screen | grep -qF "Error somewhere"; then echo "the break key led to the error screen"; screen; exit 1; fi
[ ! -e "$work/disk/STRINGS.O01" ]

mkdir "$work/empty"
startIn "$work/empty"
waitFor "Hit key to exit"
keys x
waitFor "Error somewhere"
keys x
endsWith 1
# The screen's last words, then standard error's line on the next row; no
# notice of a closing window (wine's console is this terminal, which stays).
rows=$(screen | sed 's/ *$//')
after=$(grep -xF -A1 "Hit key to exit" <<<"$rows" | tail -1)
# The listing's pattern in the folder, as wine names it (Z:\...\empty).
[[ $after == "tx2velkara: File not found (*.S?? in "*"\\empty)" ]] ||
  { echo "standard error's line not on a row of its own"; screen; exit 1; }
if grep -qF "Press any key" <<<"$rows"; then echo "a closing window's notice under wine"; screen; exit 1; fi

# A name beyond ASCII on standard error shows as typed: written to the
# console as its characters, not as UTF-8 bytes in the console's code page
# ("M├╝ller ├⌐" in code page 437).
startIn "$work" "Müller é"
endsWith 1
screen | grep -qxF "tx2velkara: Müller é: no such file or folder" ||
  { echo "the name on standard error is not shown as typed"; screen; exit 1; }
echo "console keys, break key, error screen and their ends under wine; names on standard error as typed"
