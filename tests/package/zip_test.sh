#!/usr/bin/env bash
# The Windows zip holds the program, the demo disk generator, a README for
# Windows users (not the developer's), the licence and the manual as plain
# text, each text with Windows line ends, and, when the build was given it,
# the one-file web page; the programs need no DLL but the system's own (they
# are linked statically), and carry their manifests.
#   zip_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
cpack --config "$build/CPackConfig.cmake" -B "$work" >/dev/null
zip="$work/tx2velkara-$version-win64.zip"
test -f "$zip"
(cd "$work" && unzip -q "$zip")
top="$work/tx2velkara-$version-win64"
# The one-file web page beside them exactly when the build was given it.
page=$(sed -n 's/^TX2VELKARA_PAGE_FILE:FILEPATH=//p' "$build/CMakeCache.txt")
expected=$(printf '%s\n' LICENSE.txt README.txt make-demo-disk.exe tx2velkara.exe tx2velkara.txt ${page:+tx2velkara.html} |
  sort | tr '\n' ' ')
[ "$(cd "$top" && ls | sort | tr '\n' ' ')" = "$expected" ] ||
  { echo "the zip holds: $(cd "$top" && ls | tr '\n' ' ')"; exit 1; }
[ -z "$page" ] || cmp -s "$top/tx2velkara.html" "$page" || { echo "the zip's page is not $page"; exit 1; }

# Every line of each text ends in CR LF.
for text in README.txt LICENSE.txt tx2velkara.txt; do
  [ "$(grep -c $'\r$' "$top/$text")" = "$(wc -l <"$top/$text")" ] || { echo "$text has lines without CR LF"; exit 1; }
done
# The README is the Windows user's: how to start the program there, the
# demo, --all and the troubleshooting, and nothing of the developer's.
readme=$(tr -d '\r' <"$top/README.txt")
for words in "tx2velkara for Windows" "Version $version." "Extract All" "onto tx2velkara.exe" "double-click" \
             "onto make-demo-disk.exe" "tx2velkara.html" "--all" "Where the files go" "When something goes wrong" \
             "Press any key to close this window." "LICENSE.txt" "tx2velkara.txt"; do
  grep -qF -- "$words" <<<"$readme" || { echo "the README lacks: $words"; exit 1; }
done
for words in "cmake" "readme_test" "man tx2velkara" "build/" "/home/"; do
  if grep -qF -- "$words" <<<"$readme"; then echo "the README has the developer's: $words"; exit 1; fi
done
grep -q "^Permission is hereby granted" "$top/LICENSE.txt"
# The manual is the page rendered: its sections, no roff requests or escapes
# and no overstriking left.
manual=$(tr -d '\r' <"$top/tx2velkara.txt")
for section in NAME SYNOPSIS DESCRIPTION OPTIONS; do
  grep -qx "$section" <<<"$manual" || { echo "the manual lacks its $section"; exit 1; }
done
if grep -qE '^\.[A-Za-z]|\\f[BIRP]|\\-|'$'\b' <<<"$manual"; then echo "the manual holds markup"; exit 1; fi
grep -qF -- "--disk IMAGE" <<<"$manual"

for program in tx2velkara.exe make-demo-disk.exe; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$top/$program" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
  for dll in $dlls; do
    case $dll in
      kernel32.dll|msvcrt.dll|user32.dll|advapi32.dll|api-ms-win-crt-*.dll|ucrtbase.dll) ;;
      *) echo "$program needs $dll"; exit 1 ;;
    esac
  done
done
# The manifests, as resource 1 of type 24: long paths for both.
manifest() { x86_64-w64-mingw32-windres -i "$top/$1" -O rc | sed -n '/^1 24 /,/^END/p'; }
for program in tx2velkara.exe make-demo-disk.exe; do
  manifest "$program" | grep -qF '<longPathAware xmlns=""http://schemas.microsoft.com/SMI/2016/WindowsSettings"">true</longPathAware>' ||
    { echo "$program has no manifest with longPathAware"; exit 1; }
done
echo "zip holds the static programs with their manifests, the Windows README, LICENSE.txt and the manual as text${page:+ and tx2velkara.html}"
