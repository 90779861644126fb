#!/usr/bin/env bash
# Installs into a temporary DESTDIR and runs the installed program on the demo
# disk; the manual page renders without warnings.
#   install_test.sh BUILD_DIR DEMO_GENERATOR
set -euo pipefail
build=$1
generator=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null
test -x "$root/usr/bin/tx2velkara"
manual="$root/usr/share/man/man1/tx2velkara.1.gz"
test -f "$manual"
test -f "$root/usr/share/doc/tx2velkara/copyright"

warnings=$(MANWIDTH=80 man --warnings -l "$manual" 2>&1 >/dev/null || true)
if [ -n "$warnings" ]; then echo "manual page warnings: $warnings"; exit 1; fi
page=$(MANWIDTH=80 man -l "$manual" 2>/dev/null)
grep -q "EXIT STATUS" <<<"$page"
# The manual page names the version the program prints.
version=$("$root/usr/bin/tx2velkara" --version)
grep -q "$version" <<<"$page"

"$generator" "$root/disk" >/dev/null
cd "$root/disk"
output=$(printf 'k\n1\n\n0\ny\n' | "$root/usr/bin/tx2velkara")
status=$?
[ "$status" = 0 ]
if grep -q "Error somewhere" <<<"$output"; then echo "$output"; exit 1; fi
test -s GRAND_PN.O01
echo "installed program converted a demo voice"
