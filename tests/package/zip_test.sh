#!/usr/bin/env bash
# The Windows zip holds the program and a README with Windows line ends, and
# the program needs no DLL but the system's own (it is linked statically).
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
[ "$(cd "$top" && ls | sort | tr '\n' ' ')" = "LICENSE.txt README.txt tx2velkara.exe " ]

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
echo "zip holds the static program, README.txt and LICENSE.txt"
