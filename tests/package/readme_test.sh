#!/usr/bin/env bash
# The README's Linux commands, run in order on a fresh clone as a new user
# would run them: the commands are read out of README.md, not copied, so a
# command that stops working there fails here. Each command block of the
# README carries a marker line, <!-- readme_test: NAME -->; a block without a
# marker, or with a name this test does not know, fails the test, so that a
# new command is either run here or left out on purpose.
#   readme_test.sh SOURCE_DIR
# The clone is of the tree as it stands (uncommitted changes to tracked files
# included, new untracked files left out, as a clone would). Left out: what
# needs a floppy drive (dd), the Windows commands, the commands over a library
# of disks (there is none) and the page's local server, which never ends. The test command builds no tests and runs none (it would
# run this test again); TX2VELKARA_README_FULL=1 builds them and runs one, and
# adds the Release package and, where emscripten and npm are present, the page.
set -euo pipefail
source_dir=$(cd "$1" && pwd)
full=${TX2VELKARA_README_FULL:-0}
if ! git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1; then
  echo "not a git checkout: nothing to clone"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
clone="$work/tx2velkara"
readme="$source_dir/README.md"

fail() { echo "README: $*" >&2; exit 1; }

# The README's indented code blocks as "NAME<TAB>LINE" rows, NAME the block's
# marker ("-" when it has none).
blocks() {
  awk '
    function flush() { for (i = 1; i <= n; i++) print name "\t" lines[i]; n = 0; inside = 0 }
    /^    / && (inside || blank) {
      if (!inside) { name = marker; inside = 1; gap = 0 }
      for (; gap > 0; gap--) lines[++n] = ""
      lines[++n] = substr($0, 5); next
    }
    /^$/ { blank = 1; if (inside) gap++; next }
    { if (inside) flush(); blank = 0
      marker = ($0 ~ /^<!-- readme_test: [a-z-]+ -->$/) ? $3 : "-" }
    END { if (inside) flush() }
  ' "$readme"
}
# The lines of the block marked NAME.
block() {
  local lines
  lines=$(blocks | awk -F '\t' -v name="$1" '$1 == name { print substr($0, length(name) + 2) }')
  [ -n "$lines" ] || fail "no command block marked $1"
  printf '%s\n' "$lines"
}
# The inline command in the README's text that starts with PREFIX.
inline() {
  local found
  found=$(grep -o "\`$1[^\`]*\`" "$readme" | head -n 1 | tr -d '`')
  [ -n "$found" ] || fail "no \`$1...\` in the text"
  printf '%s\n' "$found"
}
# Runs COMMAND in the clone with the answers ANSWERS on standard input and
# its standard output in FILE; fails with what it printed when it fails.
run() {
  local command=$1 answers=$2 output=$3
  echo "\$ $command"
  if ! printf "$answers" | (cd "$clone" && bash -euo pipefail -c "$command") >"$output" 2>"$work/errors"; then
    tail -n 20 "$output" "$work/errors"
    fail "this command failed: $command"
  fi
}

# Every block is marked, and known here: run below, or left out with reason.
known="commands screen script floppy image batch library windows web page-server release"
while IFS=$'\t' read -r name _; do
  case " $known " in
  *" $name "*) ;;
  *) fail "a command block without a known marker (<!-- readme_test: NAME -->), marked '$name'" ;;
  esac
done < <(blocks)

# The clone: what a new user gets, plus the changes not yet committed (taken
# as a patch, so that nothing is written to the source's repository).
git clone -q "$source_dir" "$clone"
git -C "$source_dir" --no-optional-locks diff --binary HEAD >"$work/changes"
if [ -s "$work/changes" ]; then git -C "$clone" apply "$work/changes"; fi

# The first command, with the demo session's answers: the screen is the
# README's but for the folder's path and the free figures.
first=$(block commands | sed -n 1p)
run "$first" 'k\n2\n\n0\ny\n' "$work/first"
test -s "$clone/build/demo-disk/STRINGS.O01" || fail "the first command made no STRINGS.O01"
screen=$(block screen)
readme_folder=$(head -n 1 <<<"$screen")
same_figures() { sed -E 's/^ *[0-9]+ Bytes free$/ N Bytes free/'; }
sed -n '/^Hit key to exit$/,$p' "$work/first" | tail -n +2 | tr -d '\0' | sed -E 's/ +$//' |
  sed "s|^$clone/build/demo-disk\$|$readme_folder|" | same_figures >"$work/seen"
if ! diff <(same_figures <<<"$screen") "$work/seen"; then fail "the demo session is not the screen shown"; fi

# The test command: configured as written (GoogleTest found, every test's
# source in the clone); built and run only in full, and then only one test.
second=$(block commands | sed -n 2p)
if [ "$full" = 1 ]; then
  run "$second -R '^package\\.install\$'" '' "$work/second"
else
  run "${second%% && *}" '' "$work/second"
fi

# Scripting: the transcript, and grep on it as the README says.
script=$(block script)
run "$script" '' "$work/script"
test -s "$clone/build/demo-disk/GRAND_PN.O01" || fail "the scripted session made no GRAND_PN.O01"
transcript="$clone/build/transcript"
# The demo session's transcript (voice 2, whose short wave names hold zero
# bytes) is what plain grep takes for binary data.
grep "Exit program" "$work/first" 2>&1 | grep -q "binary file matches" ||
  fail "grep no longer takes a transcript with zero bytes for binary data"
grep -a -q "^Waves in GRAND PNO" "$transcript" || fail "grep -a does not find the voice in the transcript"
drop_zero_bytes=$(inline "tr -d")
(cd "$clone" && bash -c "$drop_zero_bytes") | grep -q "^Waves in GRAND PNO" || fail "$drop_zero_bytes leaves no text"

# Bringing files from a floppy and back: the answers of the demo session, but
# voice 1; GRAND_PN.O01 ends up on the image. Run twice: the commands work
# again in the folder they left.
for time in first again; do
  run "$(block floppy)" 'k\n1\n\n0\ny\n' "$work/floppy"
  mdir -i "$clone/floppy/floppy.img" ::GRAND_PN.O01 >/dev/null 2>&1 || fail "GRAND_PN.O01 is not on floppy.img ($time)"
done

# A session on a floppy image, with the answers the README gives; its mdir.
run "$(block image)" 'k\n2\n\n0\ny\n' "$work/image"
run "$(inline "mdir -i build/demo.img")" '' "$work/mdir"
grep -q "^STRINGS  *O01 " "$work/mdir" || fail "mdir shows no STRINGS.O01: $(cat "$work/mdir")"

# Every voice of the demo folder and of its image, without the dialogue.
run "$(block batch)" '' "$work/batch"
test ! -s "$work/batch" || fail "--all wrote to standard output: $(cat "$work/batch")"
grep -q "wrote GRAND_PN.O01" "$work/errors" || fail "--all --verbose named no GRAND_PN.O01: $(cat "$work/errors")"
mdir -i "$clone/build/demo.img" ::GRAND_PN.O01 >/dev/null 2>&1 || fail "--all wrote no GRAND_PN.O01 into the image"

# The manual page before installing; then the install, into a folder of the
# test's own instead of with sudo, and the installed program by its bare name.
run "$(inline "man -l")" '' "$work/man"
grep -q "^NAME" "$work/man" || fail "man -l shows no manual page"
install=$(inline "sudo cmake --install")
run "DESTDIR=$work/root ${install#sudo }" '' "$work/install"
installed="$work/root/usr/local/bin"
test -x "$installed/tx2velkara" && test -x "$installed/tx2velkara-make-demo-disk" ||
  fail "the install left no programs in /usr/local/bin"
PATH="$installed:$PATH" run "${script//build\/tx2velkara/tx2velkara}" '' "$work/installed"

# What the commands left in the source folder is either in a build folder or
# ignored: git sees nothing new.
untracked=$(git -C "$clone" status --porcelain --untracked-files=all | grep '^??' || true)
[ -z "$untracked" ] || fail "the commands left files git does not ignore: $untracked"

if [ "$full" = 1 ]; then
  run "$(block release)" '' "$work/release"
  ls "$clone"/build-release/tx2velkara_*.deb "$clone"/build-release/tx2velkara-*.tar.gz >/dev/null ||
    fail "the Release build made no packages"
  if command -v emcmake >/dev/null && command -v npm >/dev/null; then
    run "$(block web)" '' "$work/web"
    test -f "$clone/build-web/tx2velkara.html" || fail "the page build has no tx2velkara.html"
  else
    echo "the page is not built: emscripten or npm missing"
  fi
fi
echo "the README's commands ran on a fresh clone"
