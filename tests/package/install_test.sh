#!/usr/bin/env bash
# Installs into a temporary DESTDIR and runs the installed program on a demo
# disk made by the installed generator; the manual pages render without
# warnings and name every option of their program's --help, and no other; the
# changelog's latest entry is the program's version; the manual page names the
# copyright file under the install's own prefix.
#   install_test.sh BUILD_DIR DEMO_GENERATOR (the installed generator is used)
set -euo pipefail
build=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null
test -x "$root/usr/bin/tx2velkara"
test -x "$root/usr/bin/tx2velkara-make-demo-disk"
test ! -e "$root/usr/bin/make-demo-disk"
test -f "$root/usr/share/doc/tx2velkara/copyright"
version=$("$root/usr/bin/tx2velkara" --version)

# The options an option list shows: "-d", "--disk", "--disk=" ...
options() { grep -oE '(^|[ ,])--?[a-z][a-z-]*=?' | tr -d ' ,' | sort -u; }
for program in tx2velkara tx2velkara-make-demo-disk; do
  manual="$root/usr/share/man/man1/$program.1.gz"
  test -f "$manual"
  warnings=$(MANWIDTH=80 man --warnings -l "$manual" 2>&1 >/dev/null || true)
  if [ -n "$warnings" ]; then echo "manual page warnings: $warnings"; exit 1; fi
  page=$(MANWIDTH=80 man -l "$manual" 2>/dev/null | col -b)
  grep -q "EXIT STATUS" <<<"$page"
  # The manual page names the version the programs print.
  grep -q "${version#tx2velkara }" <<<"$page"
  help=$("$root/usr/bin/$program" --help)
  head -n 1 <<<"$help" | grep -q "^Usage: $program "
  in_help=$(grep -E '^ +-' <<<"$help" | options)
  in_manual=$(sed -n '/^OPTIONS/,/^[A-Z]/p' <<<"$page" | grep -E '^ {7}-' | options)
  if [ "$in_help" != "$in_manual" ]; then
    echo "$program: --help and the manual page name different options:"
    diff <(echo "$in_help") <(echo "$in_manual") || true
    exit 1
  fi
done
gunzip -c "$root/usr/share/doc/tx2velkara/changelog.gz" | head -n 1 | grep -q "^tx2velkara (${version#tx2velkara }) "

# The manual page names the copyright file where this install put it, under
# whichever prefix the install was given.
for prefix in /usr /opt/tx2velkara; do
  DESTDIR="$root" cmake --install "$build" --prefix "$prefix" >/dev/null
  test -f "$root$prefix/share/doc/tx2velkara/copyright"
  named=$(gunzip -c "$root$prefix/share/man/man1/tx2velkara.1.gz" | sed -n 's/^\.IR \(.*\/copyright\) \.$/\1/p')
  if [ "$named" != "$prefix/share/doc/tx2velkara/copyright" ]; then
    echo "installed under $prefix, the manual page names the copyright file '$named'"; exit 1
  fi
done

"$root/usr/bin/tx2velkara-make-demo-disk" "$root/disk" >/dev/null
cd "$root/disk"
output=$(printf 'k\n1\n\n0\ny\n' | "$root/usr/bin/tx2velkara")
status=$?
[ "$status" = 0 ]
if grep -q "Error somewhere" <<<"$output"; then echo "$output"; exit 1; fi
test -s GRAND_PN.O01
echo "installed program converted a demo voice"
