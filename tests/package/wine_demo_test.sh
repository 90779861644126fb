#!/usr/bin/env bash
# The README's demo session, piped into the Linux program and into the
# Windows program under wine, each on a fresh demo disk: the transcripts are
# the same but for the directory line (the native path) and the free-space
# figure, and the group files are byte for byte the same (and so are the
# answers before the terminal: usage errors, a missing image or path, and the
# help but for its example, which on Windows is the command prompt's and runs
# there as it stands). The same session with the folder as the path argument,
# started on another drive. Then the same session on the demo disk as a
# floppy image with --disk and as the path argument: the transcripts are the
# same (the directory line is A:\ on all), and so is the group file taken out
# of each image with mcopy.
#   wine_demo_test.sh LINUX_BUILD_DIR WINDOWS_BUILD_DIR
set -euo pipefail
linux=$(realpath "$1")
windows=$(realpath "$2")
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

session='k\n2\n\n0\ny\n'
# The answers given before the terminal, byte for byte (no CR LF), with their status.
for arguments in --bogus "--disk missing.img" missing.img "a b" "--disk a b"; do
  # shellcheck disable=SC2086
  cmp <(cd "$work" && "$linux/tx2velkara" $arguments 2>&1; echo "status $?") \
      <(cd "$work" && "$wine" "$windows/tx2velkara.exe" $arguments 2>&1; echo "status $?")
done
# The examples are each platform's own: the scripting one and the library one.
example='| tx2velkara$'
examples=(-e "$example" -e '^  find library ' -e '^  for /r library ')
cmp <("$linux/tx2velkara" --help | grep -v "${examples[@]}"; echo "status $?") \
    <("$wine" "$windows/tx2velkara.exe" --help | grep -v "${examples[@]}"; echo "status $?")
cmp <("$wine" "$windows/tx2velkara.exe" --help) <("$wine" "$windows/tx2velkara.exe" /?)
"$linux/make-demo-disk" "$work/linux" >/dev/null
"$linux/make-demo-disk" "$work/windows" >/dev/null
(cd "$work/linux" && printf "$session" | "$linux/tx2velkara" >"$work/linux.out")
(cd "$work/windows" && printf "$session" | "$wine" "$windows/tx2velkara.exe" >"$work/windows.out")

# Wine shows the Linux root as drive Z:.
native="Z:$(tr / '\\' <<<"$work/windows")"
mask() {  # FILE DIRECTORY_LINE
  DIR="$2" awk '$0 == ENVIRON["DIR"] { print "DIRECTORY"; next } /^ [0-9]+ Bytes free$/ { print " N Bytes free"; next } { print }' "$1"
}
[ "$(grep -cxF "$native" "$work/windows.out")" = 2 ] || { echo "no directory line $native"; cat "$work/windows.out"; exit 1; }
if ! diff -a <(mask "$work/linux.out" "$work/linux") <(mask "$work/windows.out" "$native"); then
  echo "the transcripts differ"
  exit 1
fi
test -s "$work/linux/STRINGS.O01"
cmp "$work/linux/STRINGS.O01" "$work/windows/STRINGS.O01"
echo "demo session under wine: same transcript, same group file"

# The help's example typed into the command prompt (a batch file runs its
# lines as typed), the program named by its full path; it converts voice 1,
# as the Linux one does.
"$linux/make-demo-disk" "$work/linux-example" >/dev/null
"$linux/make-demo-disk" "$work/cmd-example" >/dev/null
(cd "$work/linux-example" && printf 'k\n1\n\n0\ny\n' | "$linux/tx2velkara" >/dev/null)
line=$("$wine" "$windows/tx2velkara.exe" --help | grep "$example" | sed 's/^ *//; s/ *tx2velkara$//')
exe="Z:$(tr / '\\' <<<"$windows/tx2velkara.exe")"
printf '%s %s\r\n' "$line" "$exe" >"$work/cmd-example/example.cmd"
(cd "$work/cmd-example" && "$wine" cmd /c example.cmd >/dev/null)
cmp "$work/linux-example/GRAND_PN.O01" "$work/cmd-example/GRAND_PN.O01"
echo "the help's example runs in the command prompt"

# The help's library example the same way (a batch file doubles the % of a
# for's variable): every voice of an image in a folder below.
mkdir -p "$work/library-example/library/a"
"$linux/make-demo-disk" --image "$work/library-example/library/a/disk.img" >/dev/null
line=$("$wine" "$windows/tx2velkara.exe" --help | grep '^  for /r library ' | sed 's/^ *//; s/\r$//; s/%/%%/g')
printf '%s\r\n' "${line/tx2velkara/$exe}" >"$work/library-example/example.cmd"
(cd "$work/library-example" && "$wine" cmd /c example.cmd >/dev/null 2>&1)
MTOOLS_SKIP_CHECK=1 mcopy -n -i "$work/library-example/library/a/disk.img" ::GRAND_PN.O01 "$work/library-example/GRAND_PN.O01"
cmp "$work/linux-example/GRAND_PN.O01" "$work/library-example/GRAND_PN.O01"
echo "the help's library example runs in the command prompt"

# The folder as the path argument, started on drive C:: the session stands on
# the folder's drive Z: and writes there.
"$linux/make-demo-disk" "$work/argument" >/dev/null
drive_c="${WINEPREFIX:-$HOME/.wine}/drive_c"
folder="Z:$(tr / '\\' <<<"$work/argument")"
(cd "$drive_c" && printf "$session" | "$wine" "$windows/tx2velkara.exe" "$folder" >"$work/argument.out")
if ! diff -a <(mask "$work/linux.out" "$work/linux") <(mask "$work/argument.out" "$folder"); then
  echo "the transcript with the folder argument differs"
  exit 1
fi
cmp "$work/linux/STRINGS.O01" "$work/argument/STRINGS.O01"
# The drive left keeps its directory: C:SETUP.S01 is in the folder the
# program was started in, as the command prompt has it.
left="$drive_c/tx2velkara-left-$$"
trap 'rm -rf "$work" "$left"' EXIT
"$linux/make-demo-disk" "$left" >/dev/null
"$linux/make-demo-disk" "$work/argument-left" >/dev/null
# A setup file of another name for its listing; SETUP.S01 is only on C:.
mv "$work/argument-left/SETUP.S01" "$work/argument-left/OTHER.S01"
mv "$work/argument-left/SETUP.V01" "$work/argument-left/OTHER.V01"
(cd "$left" && printf 'kC:SETUP.S01\n2\n\n0\ny\n' |
  "$wine" "$windows/tx2velkara.exe" "Z:$(tr / '\\' <<<"$work/argument-left")" >"$work/left.out")
grep -q '^Waves in STRINGS' "$work/left.out" || { echo "C:SETUP.S01 was not the one left on C:"; cat "$work/left.out"; exit 1; }
cmp "$work/linux/STRINGS.O01" "$work/argument-left/STRINGS.O01"
echo "the folder argument on another drive: same transcript, same group file, the drive left keeps its folder"

"$linux/make-demo-disk" --image "$work/linux.img" >/dev/null
cp "$work/linux.img" "$work/windows.img"
cp "$work/linux.img" "$work/argument.img"
(cd "$work" && printf "$session" | "$linux/tx2velkara" --disk linux.img >linux-disk.out)
(cd "$work" && printf "$session" | "$wine" "$windows/tx2velkara.exe" --disk windows.img >windows-disk.out)
[ "$(grep -cxF 'A:\' "$work/windows-disk.out")" = 2 ] || { echo 'no directory line A:\'; cat "$work/windows-disk.out"; exit 1; }
(cd "$work" && printf "$session" | "$wine" "$windows/tx2velkara.exe" argument.img >argument-disk.out)
if ! diff -a "$work/linux-disk.out" "$work/windows-disk.out" || ! diff -a "$work/linux-disk.out" "$work/argument-disk.out"; then
  echo "the transcripts on the image differ"
  exit 1
fi
MTOOLS_SKIP_CHECK=1 mcopy -n -i "$work/linux.img" ::STRINGS.O01 "$work/linux-disk.O01"
MTOOLS_SKIP_CHECK=1 mcopy -n -i "$work/windows.img" ::STRINGS.O01 "$work/windows-disk.O01"
MTOOLS_SKIP_CHECK=1 mcopy -n -i "$work/argument.img" ::STRINGS.O01 "$work/argument-disk.O01"
cmp "$work/linux-disk.O01" "$work/windows-disk.O01"
cmp "$work/linux-disk.O01" "$work/argument-disk.O01"
cmp "$work/linux/STRINGS.O01" "$work/windows-disk.O01"
echo "demo session on a disk image under wine: same transcript, same group file"

# --all on the demo disk and on a seeded disk of awkward names, as folders and
# as images: the same group files, byte for byte, and the same lines on
# standard error (with the images' group files taken out by mcopy).
for seed in demo 3; do
  options=()
  [ "$seed" = demo ] || options=(--seed "$seed")
  for side in linux windows; do
    mkdir -p "$work/all-$side"
    "$linux/make-demo-disk" "${options[@]}" "$work/all-$side/disk" >/dev/null
    "$linux/make-demo-disk" "${options[@]}" --image "$work/all-$side/disk.img" >/dev/null
  done
  set +e
  (cd "$work/all-linux" && "$linux/tx2velkara" --all --verbose disk disk.img 2>"$work/all-linux.errors" </dev/null)
  linux_status=$?
  (cd "$work/all-windows" && "$wine" "$windows/tx2velkara.exe" --all --verbose disk disk.img 2>"$work/all-windows.errors" </dev/null)
  windows_status=$?
  set -e
  [ "$linux_status" = "$windows_status" ] || { echo "--all ($seed): status $linux_status on Linux, $windows_status under wine"; exit 1; }
  if ! diff -a "$work/all-linux.errors" "$work/all-windows.errors"; then
    echo "--all ($seed): the lines differ"
    exit 1
  fi
  grep -q ': wrote ' "$work/all-linux.errors" || { echo "--all ($seed) wrote nothing"; exit 1; }
  for side in linux windows; do
    mkdir -p "$work/all-$side/image"
    MTOOLS_SKIP_CHECK=1 mcopy -n -i "$work/all-$side/disk.img" '::*' "$work/all-$side/image/"
  done
  diff -r "$work/all-linux/disk" "$work/all-windows/disk"
  diff -r "$work/all-linux/image" "$work/all-windows/image"
  diff -r "$work/all-linux/disk" "$work/all-linux/image"
  echo "--all ($seed) under wine: the same group files in the folder and the image, the same lines"
  rm -rf "$work/all-linux" "$work/all-windows"
done

# Names beyond ASCII: a folder and an image named with "é" and "ü" reach the
# file system as typed (the arguments are taken in UTF-16, not in the ANSI
# code page), as the argument and with --disk in the session, as PATHs of
# --all, and with a template and an --out folder named so too, whose lines
# and group files are the Linux ones.
folder="José Müller"
image="Jürgen é.img"
for side in session linux windows; do
  mkdir -p "$work/accent-$side/Vorlagen é ü"
  "$linux/make-demo-disk" "$work/accent-$side/$folder" >/dev/null
  "$linux/make-demo-disk" --image "$work/accent-$side/$image" >/dev/null
  cp "$work/accent-$side/$folder/DEMO.O01" "$work/accent-$side/Vorlagen é ü/PIANO.O01"
done
cp "$work/accent-session/$image" "$work/accent-session/Disk ü é.img"
for arguments in "$folder" "$image" "--disk|Disk ü é.img"; do
  IFS='|' read -r -a words <<<"$arguments"
  (cd "$work/accent-session" &&
    printf "$session" | LC_ALL=C.UTF-8 "$wine" "$windows/tx2velkara.exe" "${words[@]}" >"$work/accent.out")
  grep -q '^Waves in STRINGS' "$work/accent.out" || { echo "the session on ${words[*]} did not start"; cat "$work/accent.out"; exit 1; }
done
cmp "$work/linux/STRINGS.O01" "$work/accent-session/$folder/STRINGS.O01"
for name in "$image" "Disk ü é.img"; do
  rm -f "$work/accent-image.O01"
  MTOOLS_SKIP_CHECK=1 mcopy -n -i "$work/accent-session/$name" ::STRINGS.O01 "$work/accent-image.O01"
  cmp "$work/linux/STRINGS.O01" "$work/accent-image.O01"
done
allRun() {  # SIDE PROGRAM... : --all into the disks, then with the template and --out
  local side=$1
  shift
  (cd "$work/accent-$side" && "$@" --all --verbose "$folder" "$image" 2>"$work/accent-$side.errors" </dev/null)
  (cd "$work/accent-$side" && "$@" --all --verbose --template "Vorlagen é ü/PIANO.O01" --out "Ausgabe é ü" \
    "$folder" --disk "$image" 2>>"$work/accent-$side.errors" </dev/null)
}
allRun linux "$linux/tx2velkara"
allRun windows env LC_ALL=C.UTF-8 "$wine" "$windows/tx2velkara.exe"
if ! diff -a "$work/accent-linux.errors" "$work/accent-windows.errors"; then
  echo "--all on names with é and ü: the lines differ"
  exit 1
fi
[ "$(grep -c 'J??rgen ??.img: wrote ' "$work/accent-windows.errors")" = 6 ] || { echo "--all wrote nothing into $image"; exit 1; }
grep -q ' 0 problems$' <(tail -1 "$work/accent-windows.errors")
diff -r "$work/accent-linux/$folder" "$work/accent-windows/$folder"
diff -r "$work/accent-linux/Ausgabe é ü" "$work/accent-windows/Ausgabe é ü"
[ "$(ls "$work/accent-windows/Ausgabe é ü" | tr '\n' '|')" = "José Müller|Jürgen é|" ]
for side in linux windows; do
  mkdir -p "$work/accent-$side/image"
  MTOOLS_SKIP_CHECK=1 mcopy -n -i "$work/accent-$side/$image" '::*' "$work/accent-$side/image/"
done
diff -r "$work/accent-linux/image" "$work/accent-windows/image"
echo "a folder and an image named with é and ü under wine: the argument, --disk, --all, --template and --out"

# The Windows README's demo: a folder given to make-demo-disk.exe (as one
# dropped on it), then to tx2velkara.exe; the same group file.
mkdir "$work/Zoë demo"
(cd "$work" && LC_ALL=C.UTF-8 "$wine" "$windows/make-demo-disk.exe" "Zoë demo" >/dev/null)
(cd "$work" && printf "$session" | LC_ALL=C.UTF-8 "$wine" "$windows/tx2velkara.exe" "Zoë demo" >/dev/null)
cmp "$work/linux/STRINGS.O01" "$work/Zoë demo/STRINGS.O01"
echo "the Windows README's demo: make-demo-disk.exe and tx2velkara.exe on a folder named with ë"
