#!/bin/sh
# The second build: the engine and the replay digest tool built with g++ instead of clang++
# (same flags: no contraction of floating-point operations, no fast maths), then the golden
# replays played back with it: the bundled plural boss and the bundled boss of the older script
# language. Each digest must be identical, line for line, to the one recorded with the clang
# build: replays do not depend on the compiler.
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
  # ccache speeds a second run up where it is installed; the build needs it nowhere.
  launcher=
  if command -v ccache > /dev/null 2>&1; then launcher=-DCMAKE_CXX_COMPILER_LAUNCHER=ccache; fi
  CC=gcc CXX=g++ cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    $launcher -DQVLAR_FUZZ=OFF || fail "cmake could not configure it"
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
# Each golden replay: its name (the files <name>_replay.dat and <name>_digest.txt), its script and
# its frames. The older-language boss's commands draw random numbers in their arguments.
play() {
  name=$1 script=$2 frames=$3
  cp "$golden/${name}_replay.dat" "$app/replay/golden.dat"
  QVLAR_APP_DIR="$app/" QVLAR_DIALOGS=log SDL_AUDIODRIVER=dummy \
    xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "$build/tools/replay_digest/qv_replay_digest" \
    play "$script" 'replay\golden.dat' "$frames" > "$app/digest.txt" 2> "$app/tool.err"
  status=$?
  if [ "$status" -ne 0 ]; then
    tail -5 "$app/tool.err"
    fail "$name: the replay digest tool ended with status $status"
  fi
  want="$golden/${name}_digest.txt"
  if cmp -s "$app/digest.txt" "$want"; then
    echo "g++ build: $name: the golden replay's digest is identical ($(wc -l < "$app/digest.txt") lines)"
    return 0
  fi
  # The first frame whose line differs, with the lines of both builds.
  first=$(cmp "$want" "$app/digest.txt" 2>&1 | sed -n 's/.* line \([0-9]*\).*/\1/p')
  echo "clang: $(sed -n "${first:-1}p" "$want")"
  echo "g++:   $(sed -n "${first:-1}p" "$app/digest.txt")"
  fail "$name: the golden replay's digest differs from line ${first:-?} on"
}
play frost_plural 'script\frost\frost_plural.txt' 900
play frost_echo 'script\wscript_boss\frost_echo.txt' 1000
echo "PASS: g++ build: every golden replay's digest is identical"
exit 0
