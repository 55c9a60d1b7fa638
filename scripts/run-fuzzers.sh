#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build/fuzz (the libraries instrumented too), or
# takes them from the sanitizer build named by KVX_FUZZ_BUILD (test.sh's, configured with
# KVX_FUZZ=ON), replays the committed regression inputs, then runs the targets seeded from the
# fixtures, sharing one fixed budget of time among them so the run stays as long however many
# there are. Any crash, leak or failed check fails the run; the input that caused it is left in
# <build>/crashes/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."

# KVX_FUZZ_BUDGET: seconds for all targets together; each gets an equal share, at least 5 s.
budget=${KVX_FUZZ_BUDGET:-120}
build=${KVX_FUZZ_BUILD:-build/fuzz}
if [ -z "${KVX_FUZZ_BUILD:-}" ]; then
  flags="-fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer -g"
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DKVX_FUZZ=ON -DKVX_TESTS=OFF -DKVX_BENCH=OFF \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
fi

fixtures=tests/fixtures/foundation/plists
declare -A seeds=(
  [fuzzInterfaceFile]="tests/fixtures/ui/interfaces/*.kinterface tests/fixtures/ui/alert*/*.kinterface"
  [fuzzXMLPropertyList]="$fixtures/*.xml.plist"
  [fuzzBinaryPropertyList]="$fixtures/*.plist $fixtures/*.kbundle"
  [fuzzJSONPropertyList]="$fixtures/*.json"
  [fuzzAudioDecoder]="tests/fixtures/app/audio/*.ogg tests/fixtures/app/audio/*.wav"
  [fuzzBundleIndex]="$fixtures/*.kbundle $fixtures/published_*.plist"
  [fuzzStringsTable]="tests/fixtures/foundation/locale/*.strings"
  [fuzzImageDecoder]="tests/fixtures/graphics/images/*.png tests/fixtures/graphics/images/*.jpg tests/fixtures/graphics/images/*.kvx"
  [fuzzCombatantRecord]="resources/game/Enemy*.plist tests/fixtures/rules/*.plist"
  [fuzzTMXMap]="tests/fixtures/world/*.tmx"
  [fuzzTMXTileSet]="tests/fixtures/world/*.tsx"
  [fuzzKtilemap]="tests/fixtures/world/*.ktilemap resources/game/*.ktilemap"
  [fuzzPartySave]="tests/fixtures/rules/party/*.json"
  [fuzzSpriteFile]="tests/fixtures/world/sprites/*.ksprite"
  [fuzzScript]="resources/game/*.lua tests/fixtures/flow/scripts/*.lua"
  [fuzzCloudStoreEntry]="tests/fixtures/app/save/*.plist"
  [fuzzSplashMovieName]="tests/fixtures/app/splash/movie-names/*"
  [fuzzGameSave]="tests/fixtures/flow/saves/*.json resources/game/DefaultSaves.plist"
)
# Targets that read a language get its words as a dictionary.
declare -A dictionaries=(
  [fuzzScript]="fuzz/Script.dict"
)
# Every target named above runs, in name order.
mapfile -t targets < <(printf '%s\n' "${!seeds[@]}" | sort)
cmake --build "$build" --target "${targets[@]}"
seconds=$(( budget / ${#targets[@]} ))
[ "$seconds" -ge 5 ] || seconds=5

# Each target fuzzes for its share alone, as many at once as there are cores (KVX_FUZZ_JOBS), so
# the fuzzing itself is the same on any machine and only the wall time shrinks with the cores.
jobs=${KVX_FUZZ_JOBS:-$(nproc)}
[ "$jobs" -ge 1 ] || jobs=1

# Replays a target's regression inputs, then fuzzes it; what it reports goes to its report file,
# and it ends with 1 when the target failed.
fuzz_target() {
  local target=$1
  local program="$build/fuzz/$target"
  local corpus="$build/corpus/$target"
  local crashes="$build/crashes/$target"
  mkdir -p "$corpus" "$crashes"
  # shellcheck disable=SC2086
  cp ${seeds[$target]} "$corpus"/ 2>/dev/null || true

  # Minimised crashes live under any fixture folder, in regressions/<target>/.
  local regressions
  mapfile -t regressions < <(find tests/fixtures -path "*/regressions/$target/*" -type f | sort)
  if [ "${#regressions[@]}" -gt 0 ]; then
    echo "== $target: replaying ${#regressions[@]} regression inputs"
    if ! "$program" "${regressions[@]}" >"$crashes/replay.log" 2>&1; then
      echo "!! $target failed on a regression input; see $crashes/replay.log"
      return 1
    fi
  fi

  echo "== $target: fuzzing for ${seconds}s"
  local dictionary=${dictionaries[$target]:-}
  if ! "$program" -max_total_time="$seconds" -artifact_prefix="$crashes/" -print_final_stats=1 \
      ${dictionary:+-dict="$dictionary"} "$corpus" >"$crashes/fuzz.log" 2>&1; then
    echo "!! $target crashed; input and log in $crashes/"
    tail -40 "$crashes/fuzz.log"
    return 1
  fi
  grep -E '^stat::number_of_executed_units' "$crashes/fuzz.log" || true
}

# The reports are printed in name order once all have run, whatever order they finished in.
reports=$(mktemp -d)
trap 'rm -rf "$reports"' EXIT
running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  ( fuzz_target "$target" >"$reports/$target.txt" 2>&1 || touch "$reports/$target.failed" ) &
  running=$((running + 1))
done
wait

status=0
for target in "${targets[@]}"; do
  cat "$reports/$target.txt"
  [ ! -e "$reports/$target.failed" ] || status=1
done
exit $status
