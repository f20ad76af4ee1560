#!/bin/sh
# The second build: the engine and the replay digest tool built with g++ instead of clang++
# (same flags: no contraction of floating-point operations, no fast maths), then the golden
# replay played back with it. Its digest must be identical, line for line, to the one recorded
# with the clang build: replays do not depend on the compiler.
#   bench/gcc_replay_build.sh [build-dir (default build-gcc)] [jobs (default 6)]
# The last line says PASS or FAIL; the exit status is 0 only on PASS.
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build-gcc}
jobs=${2:-6}
golden="$src/tests/tools/golden"
fail() {
  echo "FAIL: g++ build: $*"
  exit 1
}
if [ ! -f "$build/build.ninja" ]; then
  CC=gcc CXX=g++ cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DQVLAR_FUZZ=OFF || fail "cmake could not configure it"
fi
# The tool and the game folder it plays in (the sample scripts and qv_lar.dat).
cmake --build "$build" -j "$jobs" --target qv_replay_digest qv_game_files qv_lar_dat ||
  fail "it did not build"
app=$(mktemp -d /tmp/qv_gcc_replay_XXXXXX)
trap 'rm -rf "$app"' EXIT
for part in qv_lar.dat script se bgm player; do
  if [ -e "$build/game/$part" ]; then cp -r "$build/game/$part" "$app/"; fi
done
mkdir -p "$app/replay"
cp "$golden/frost_plural_replay.dat" "$app/replay/golden.dat"
QVLAR_APP_DIR="$app/" QVLAR_DIALOGS=log SDL_AUDIODRIVER=dummy \
  xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "$build/tools/replay_digest/qv_replay_digest" play \
  'script\frost\frost_plural.txt' 'replay\golden.dat' 900 > "$app/digest.txt" 2> "$app/tool.err"
status=$?
if [ "$status" -ne 0 ]; then
  tail -5 "$app/tool.err"
  fail "the replay digest tool ended with status $status"
fi
if cmp -s "$app/digest.txt" "$golden/frost_plural_digest.txt"; then
  echo "PASS: g++ build: the golden replay's digest is identical ($(wc -l < "$app/digest.txt") lines)"
  exit 0
fi
# The first frame whose line differs, with the lines of both builds.
first=$(cmp "$golden/frost_plural_digest.txt" "$app/digest.txt" 2>&1 | sed -n 's/.* line \([0-9]*\).*/\1/p')
echo "clang: $(sed -n "${first:-1}p" "$golden/frost_plural_digest.txt")"
echo "g++:   $(sed -n "${first:-1}p" "$app/digest.txt")"
fail "the golden replay's digest differs from line ${first:-?} on"
