#!/usr/bin/env bash
# The Windows zip holds the program, a README with Windows line ends and, when
# the build was given it, the one-file web page; the program needs no DLL but
# the system's own (it is linked statically).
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
expected="LICENSE.txt README.txt tx2velkara.exe "
[ -z "$page" ] || expected+="tx2velkara.html "
[ "$(cd "$top" && ls | sort | tr '\n' ' ')" = "$expected" ]
[ -z "$page" ] || cmp -s "$top/tx2velkara.html" "$page" || { echo "the zip's page is not $page"; exit 1; }

# Every line of the README ends in CR LF, and it is the README.
[ "$(grep -c $'\r$' "$top/README.txt")" = "$(wc -l <"$top/README.txt")" ]
head -1 "$top/README.txt" | grep -q '^# tx2velkara'

dlls=$(x86_64-w64-mingw32-objdump -p "$top/tx2velkara.exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
for dll in $dlls; do
  case $dll in
    kernel32.dll|msvcrt.dll|user32.dll|advapi32.dll|api-ms-win-crt-*.dll|ucrtbase.dll) ;;
    *) echo "the program needs $dll"; exit 1 ;;
  esac
done
echo "zip holds the static program, README.txt and LICENSE.txt${page:+ and tx2velkara.html}"
