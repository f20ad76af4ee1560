#!/bin/sh
# Records a golden replay again with the built engine (a deliberate change of behaviour makes a
# new one): the keys of <name>_keys.txt, the first built-in player, every frame drawn (the test
# plays it back drawing nothing, so it also shows that drawing changes no game state). Run from
# the source tree:
#   tests/tools/golden/make_golden.sh [build (default build)] [name (default frost_plural)]
# frost_plural: the bundled plural boss, 900 frames; frost_echo: the bundled boss of the older
# script language, whose commands draw random numbers in their arguments, 1000 frames.
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
name=${2:-frost_plural}
case "$name" in
  frost_plural) script='script\frost\frost_plural.txt' frames=900 ;;
  frost_echo) script='script\wscript_boss\frost_echo.txt' frames=1000 ;;
  *) echo "make_golden.sh: no golden replay named $name" >&2; exit 2 ;;
esac
game=$(cd "$build/game" && pwd)
export QVLAR_APP_DIR="$game/" QVLAR_DIALOGS=log SDL_AUDIODRIVER=dummy QVLAR_KEYS="$here/${name}_keys.txt"
xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "$build/tools/replay_digest/qv_replay_digest" --draw record \
  "$script" "replay\\golden_$name.dat" "$frames" > "$here/${name}_digest.txt"
mv "$game/replay/golden_$name.dat" "$here/${name}_replay.dat"
