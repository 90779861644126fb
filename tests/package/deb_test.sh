#!/usr/bin/env bash
# Builds the packages; the .deb lists the program and its manual page and
# carries dependencies found by the shared-library tooling. In CI (as root)
# it is installed with dpkg -i, run, and removed again.
#   deb_test.sh BUILD_DIR DEMO_GENERATOR
set -euo pipefail
build=$1
generator=$2
packages=$(mktemp -d)
trap 'rm -rf "$packages"' EXIT

(cd "$build" && cpack -B "$packages" >/dev/null)
deb=$(ls "$packages"/*.deb)
ls "$packages"/*.tar.gz >/dev/null
files=$(dpkg-deb -c "$deb")
grep -q '\./usr/bin/tx2velkara$' <<<"$files"
grep -q '\./usr/share/man/man1/tx2velkara\.1' <<<"$files"
depends=$(dpkg-deb -f "$deb" Depends)
grep -q 'libc6' <<<"$depends"
# The C++ runtime is a dependency exactly when the program loads it: the
# ordinary build links it in, the sanitizer build does not.
if readelf -d "$build/tx2velkara" | grep -q 'NEEDED.*libstdc++'; then
  grep -q 'libstdc++' <<<"$depends" || { echo "the package lacks the C++ runtime it needs"; exit 1; }
elif grep -q 'libstdc++' <<<"$depends"; then
  echo "the package depends on a C++ runtime the program does not load"; exit 1
fi

if [ "${CI:-}" != true ] || [ "$(id -u)" != 0 ]; then
  echo "package built and listed; dpkg -i runs only in CI as root"
  exit 0
fi
if dpkg -s tx2velkara >/dev/null 2>&1; then
  echo "a tx2velkara package is installed already; not touching it"
  exit 0
fi
dpkg -i "$deb" >/dev/null
trap 'dpkg -r tx2velkara >/dev/null 2>&1 || true; rm -rf "$packages"' EXIT
"$generator" "$packages/disk" >/dev/null
cd "$packages/disk"
printf 'k\n1\n\n0\ny\n' | /usr/bin/tx2velkara >/dev/null
test -s GRAND_PN.O01
echo "package installed with dpkg -i and converted a demo voice"
