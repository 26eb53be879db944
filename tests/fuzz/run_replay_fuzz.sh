#!/bin/sh
# Builds the replay reader's fuzz target with clang's libFuzzer (AddressSanitizer and
# UndefinedBehaviorSanitizer on) and runs it for SECONDS (default 60) from the corpus in
# tests/fuzz/replay_corpus (new inputs that reach new code go to build/fuzz/corpus, the kept
# corpus is only read). Any crash, hang (over 2 s for one input) or report fails the run;
# the input that caused it is left in build/fuzz/.
#   tests/fuzz/run_replay_fuzz.sh [SECONDS]
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-60}
out="$root/build/fuzz"
mkdir -p "$out/corpus"
cxx=${FUZZ_CXX:-clang++-14}
"$cxx" -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$root" "$root/tests/fuzz/replay_fuzz.cpp" "$root/engine/replay/ReplayFile.cpp" -o "$out/replay_fuzz"
cd "$out"
./replay_fuzz -max_total_time="$seconds" -timeout=2 -rss_limit_mb=1024 -max_len=65536 -print_final_stats=1 \
    corpus "$root/tests/fuzz/replay_corpus"
