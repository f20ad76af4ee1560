#!/bin/sh
# Records the golden replay of the bundled plural boss again with the built engine (a
# deliberate change of behaviour makes a new one): the keys of frost_plural_keys.txt, 900
# frames, the first built-in player, every frame drawn (the test plays it back drawing nothing,
# so it also shows that drawing changes no game state). Run from the source tree:
# tests/tools/golden/make_golden.sh [build]
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
game=$(cd "$build/game" && pwd)
export QVLAR_APP_DIR="$game/" QVLAR_DIALOGS=log SDL_AUDIODRIVER=dummy QVLAR_KEYS="$here/frost_plural_keys.txt"
xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "$build/tools/replay_digest/qv_replay_digest" --draw record \
  'script\frost\frost_plural.txt' 'replay\golden_frost_plural.dat' 900 > "$here/frost_plural_digest.txt"
mv "$game/replay/golden_frost_plural.dat" "$here/frost_plural_replay.dat"
