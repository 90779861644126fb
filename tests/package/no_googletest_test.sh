#!/usr/bin/env bash
# A configure with the tests on that finds no GoogleTest (its search turned
# off here) stops with a message that says what to install or to turn off,
# not with CMake's bare "Could NOT find GTest".
#   no_googletest_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
build=$(mktemp -d)
trap 'rm -rf "$build"' EXIT
if output=$(cmake -S "$source_dir" -B "$build" -DTX2VELKARA_TESTS=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON 2>&1); then
  echo "the configure went on without GoogleTest"; exit 1
fi
for part in "CMake Error" "libgtest-dev" "-DTX2VELKARA_TESTS=OFF"; do
  grep -qF -- "$part" <<<"$output" || { echo "the configure's message lacks '$part': $output"; exit 1; }
done
# Without the tests it needs none.
cmake -S "$source_dir" -B "$build" -DTX2VELKARA_TESTS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >/dev/null
echo "without GoogleTest the configure says what to do"
