# Shared by fuzz/run and fuzz/campaign (sourced from the repository's root):
# the targets, their build with clang under the sanitizers, and the options
# every run of one takes.
fuzz_targets=(input_values names line_editor read_path fat_volume)

fuzz_build() {
  cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DTX2VELKARA_FUZZ=ON -DTX2VELKARA_TESTS=OFF >/dev/null
  cmake --build build-fuzz -j4
}

# An input that runs for a minute hangs; one a loaded machine makes slow does
# not. The image engine's inputs hold a few sectors of 4096 bytes whole.
fuzz_options() {
  local length=8192
  [ "$1" = fat_volume ] && length=32769
  echo "-timeout=60 -rss_limit_mb=2048 -max_len=$length"
}
