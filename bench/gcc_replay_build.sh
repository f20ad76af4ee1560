#!/bin/sh
# The second build: the engine and the replay digest tool built with g++ instead of clang++
# (same flags: no contraction of floating-point operations, no fast maths), then the golden
# replay played back with it. Its digest must be identical, line for line, to the one recorded
# with the clang build: replays do not depend on the compiler.
#   bench/gcc_replay_build.sh [build-dir (default build-gcc)] [jobs (default 6)]
set -e
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build-gcc}
jobs=${2:-6}
golden="$src/tests/tools/golden"
if [ ! -f "$build/build.ninja" ]; then
  CC=gcc CXX=g++ cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DQVLAR_FUZZ=OFF
fi
cmake --build "$build" -j "$jobs" --target qv_replay_digest qv_lar
app=$(mktemp -d /tmp/qv_gcc_replay_XXXXXX)
trap 'rm -rf "$app"' EXIT
for part in qv_lar.dat script se bgm player; do
  [ -e "$build/game/$part" ] && cp -r "$build/game/$part" "$app/"
done
mkdir -p "$app/replay"
cp "$golden/frost_plural_replay.dat" "$app/replay/golden.dat"
QVLAR_APP_DIR="$app/" QVLAR_DIALOGS=log SDL_AUDIODRIVER=dummy \
  xvfb-run -a -s "-screen 0 1024x768x24" "$build/tools/replay_digest/qv_replay_digest" play \
  'script\frost\frost_plural.txt' 'replay\golden.dat' 900 > "$app/digest.txt"
if cmp -s "$app/digest.txt" "$golden/frost_plural_digest.txt"; then
  echo "g++ build: the golden replay's digest is identical ($(wc -l < "$app/digest.txt") lines)"
else
  echo "g++ build: the golden replay's digest DIFFERS:"
  diff "$golden/frost_plural_digest.txt" "$app/digest.txt" | head -20
  exit 1
fi
