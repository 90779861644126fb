#!/usr/bin/env bash
# The package as a distribution builds it: TX2VELKARA_STATIC_RUNTIME off, in
# a build folder of its own configured as the build under test (its build
# type, compiler, warnings and maintainer). Both programs then load the
# system's C++ runtime, the .deb depends on it, and the package test (lintian
# included) passes on it as on the ordinary build.
#   shared_runtime_test.sh SOURCE_DIR BUILD_DIR BUILD_TYPE CXX WERROR MAINTAINER
set -euo pipefail
source_dir=$1 build=$2 build_type=$3 compiler=$4 werror=$5 maintainer=$6

cmake -S "$source_dir" -B "$build" -DTX2VELKARA_STATIC_RUNTIME=OFF -DTX2VELKARA_TESTS=OFF \
  -DCMAKE_BUILD_TYPE="$build_type" -DCMAKE_CXX_COMPILER="$compiler" -DTX2VELKARA_WERROR="$werror" \
  -DTX2VELKARA_MAINTAINER="$maintainer" >/dev/null
cmake --build "$build" -j4 >/dev/null
for program in tx2velkara make-demo-disk; do
  if ! readelf -d "$build/$program" | grep -q 'NEEDED.*\[libstdc++\.so\.6\]'; then
    echo "$program does not load libstdc++.so.6:"; readelf -d "$build/$program" | grep NEEDED; exit 1
  fi
done
"$(dirname "$0")/deb_test.sh" "$build" "$build/make-demo-disk"
# deb_test.sh has checked that the .deb names the C++ runtime it needs.
echo "the build on the system's C++ runtime packs and passes lintian"
