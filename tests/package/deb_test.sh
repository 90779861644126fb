#!/usr/bin/env bash
# Builds the packages; the .deb lists the program, the demo disk generator
# under its package name, their manual pages, the copyright file and the
# changelog (signed by the package's maintainer), carries dependencies found
# by the shared-library tooling, and passes lintian (where installed); only
# the placeholder maintainer address's own tags are let pass, and only while
# the build has it. In CI (as root) it is installed with dpkg -i, run, and
# removed again.
#   deb_test.sh BUILD_DIR DEMO_GENERATOR (the installed generator is used)
set -euo pipefail
build=$1
packages=$(mktemp -d)
trap 'rm -rf "$packages"' EXIT

(cd "$build" && cpack -B "$packages" >/dev/null)
deb=$(ls "$packages"/*.deb)
tarball=$(ls "$packages"/*.tar.gz)
files=$(dpkg-deb -c "$deb")
# The one-file web page, in both packages exactly when the build was given it.
page=$(sed -n 's/^TX2VELKARA_PAGE_FILE:FILEPATH=//p' "$build/CMakeCache.txt")
for listing in "$files" "$(tar -tzf "$tarball")"; do
  if [ -n "$page" ]; then
    grep -q '/share/tx2velkara/tx2velkara\.html$' <<<"$listing" || { echo "a package lacks the web page"; exit 1; }
  elif grep -q 'tx2velkara\.html$' <<<"$listing"; then
    echo "a package holds a web page it was not given"; exit 1
  fi
done
if [ -n "$page" ]; then
  tar -xzOf "$tarball" --wildcards '*/share/tx2velkara/tx2velkara.html' | cmp -s - "$page" ||
    { echo "the .tar.gz's page is not $page"; exit 1; }
fi
grep -q '\./usr/bin/tx2velkara$' <<<"$files"
grep -q '\./usr/bin/tx2velkara-make-demo-disk$' <<<"$files"
grep -q '\./usr/share/man/man1/tx2velkara\.1\.gz$' <<<"$files"
grep -q '\./usr/share/man/man1/tx2velkara-make-demo-disk\.1\.gz$' <<<"$files"
if grep -q 'make-demo-disk$' <<<"$(grep -v tx2velkara-make-demo-disk <<<"$files")"; then
  echo "the package carries make-demo-disk under its build name"; exit 1
fi
grep -q '\./usr/share/doc/tx2velkara/copyright$' <<<"$files"
# The manual page names the copyright file where the package puts it.
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/man/man1/tx2velkara.1.gz | gunzip |
  grep -qx '\.IR /usr/share/doc/tx2velkara/copyright \.'
depends=$(dpkg-deb -f "$deb" Depends)
grep -q 'libc6' <<<"$depends"
# The C++ runtime is a dependency exactly when the program loads it: the
# ordinary build links it in, the sanitizer build does not.
if readelf -d "$build/tx2velkara" | grep -q 'NEEDED.*libstdc++'; then
  grep -q 'libstdc++' <<<"$depends" || { echo "the package lacks the C++ runtime it needs"; exit 1; }
elif grep -q 'libstdc++' <<<"$depends"; then
  echo "the package depends on a C++ runtime the program does not load"; exit 1
fi
# The changelog's latest entry is the package's version, and every entry is
# signed by the package's maintainer.
version=$(dpkg-deb -f "$deb" Version)
maintainer=$(dpkg-deb -f "$deb" Maintainer)
changelog=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/tx2velkara/changelog.gz | gunzip)
head -n 1 <<<"$changelog" | grep -q "^tx2velkara ($version) "
test "$("$build/tx2velkara" --version)" = "tx2velkara $version"
signatures=$(sed -n 's/^ -- \(.*\)  [A-Z][a-z][a-z], .*/\1/p' <<<"$changelog" | sort -u)
if [ "$signatures" != "$maintainer" ]; then
  echo "the changelog is signed by '$signatures', the package by '$maintainer'"; exit 1
fi

# With the placeholder maintainer (the default), lintian's tags about its
# address are let pass; with a real one, nothing is.
suppressed=()
case $maintainer in
  *@localhost\>) suppressed=(--suppress-tags "bogus-mail-host,bogus-mail-host-in-debian-changelog") ;;
esac
if command -v lintian >/dev/null; then
  if ! report=$(lintian --fail-on error,warning "${suppressed[@]}" "$deb" 2>&1); then
    echo "lintian: $report"
    exit 1
  fi
elif [ "${CI:-}" = true ]; then
  echo "lintian is not installed"; exit 1
else
  echo "lintian is not installed; the package is not checked with it"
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
/usr/bin/tx2velkara-make-demo-disk "$packages/disk" >/dev/null
/usr/bin/tx2velkara-make-demo-disk --help | head -n 1 | grep -q '^Usage: tx2velkara-make-demo-disk '
cd "$packages/disk"
printf 'k\n1\n\n0\ny\n' | /usr/bin/tx2velkara >/dev/null
test -s GRAND_PN.O01
test "$(/usr/bin/tx2velkara --version)" = "tx2velkara $version"
test -f /usr/share/man/man1/tx2velkara.1.gz
test -f /usr/share/man/man1/tx2velkara-make-demo-disk.1.gz
test -f /usr/share/doc/tx2velkara/copyright
echo "package installed with dpkg -i and converted a demo voice"
