#!/usr/bin/env python3
"""Memory over an evening of plays: the real engine walked through its whole front end by a
keys file, round after round, and its resident memory and heap in use read at the title before
every round and after the last.

A round goes seven times from the title through another list and ends each play another way;
with the retry and the replay's playback it makes nine plays (nine stage starts):
  1. All        the frost boss, player 0; a snapshot (HOME); R in mid-play
  2. Single     the older-language boss, player 1; the pause, back to the title
  3. Plural     the plural boss, player 2; the pause, back to the lists; Esc to the title
  4. Stage      the stage of words, player 3, its pages read; the pause's retry, then R
  5. Stage      a short stage of the bench's own, the player script (player 4), to its clear;
                its replay saved in slot 0, then played back to its clear; Esc to the title
  6. Directory  the bench's folder, a stage that shoots the player down: the continue screen,
                a continue, shot down again, the end, the screen that a continued play saves
                no replay; Esc, Esc to the title
  7. Random     the frost boss, player 1; R in mid-play
Every screen takes its keys by frame in a stepped run, so each round repeats the one before
(the generator follows the cursors the screens keep between plays). A run must make its nine
stage starts a round and end by the title's Quit: one that lost its way fails.

Two loops are run, of --rounds rounds and of twice as many, each in an engine of its own. For
each the table gives VmRSS and the heap in use (glibc's mallinfo2, read inside the engine by a
small preloaded probe: allocated chunks and mapped blocks) with the growth per play since the
line before, then the growth per play after the warm-up (--warmup rounds). The last line sets
the two loops' ends against each other: what grows with the length of the loop is what the
plays leave behind.

  bench/front_end_memory.py [--build build] [--rounds 3] [--warmup 2] [--keep DIR]
  bench/front_end_memory.py --only 12     one loop of 12 rounds

It needs Xvfb (unless DISPLAY is set), a C compiler for the probe and the built game folder
(build/game); each run works in a folder of its own (a copy of the game folder, its runtime
folder for the one-engine lock). A round is some 5,500 frames: a minute or two on a quiet
machine. With QVLAR_BENCH_SNAPSHOTS=1 in the environment every key is followed by a snapshot,
to see where a changed round loses its way.
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# DirectInput codes.
K_ESC, K_R, K_Z, K_HOME = 0x01, 0x13, 0x2C, 0xC7
K_UP, K_LEFT, K_DOWN = 0xC8, 0xCB, 0xD0

STARTED = "ステージ0を開始します。"
CLEARED = "ステージ0を終了します(結果1)。"
QUIT = "アプリケーションを終了します。"
# Logged each time the title opens: at the start, and once after each play of a round.
TITLE = "テクスチャを読み込みました[img\\Title.png"
TITLES_PER_ROUND = 7
# The title's idle frames before each round (and before the Quit), and how long after the title
# opens the memory is read: well inside them at any speed the machine runs the engine.
IDLE_FRAMES = 240
SAMPLE_DELAY = 0.5

# Two short stages of the bench's own. The first keeps enemies coming and firing at the player
# (objects made and removed every frame) and clears after three seconds; the second keeps the
# player on its last life and shoots it down every 100 frames (past a miss's 75 frames: a
# player shot down again while it falls never reaches the continue screen).
CLEAR_STAGE = """#Quillvane[Stage]
#Title[Bench clear]
#Player[FREE]
script_stage_main {
  let n = 0;
  @MainLoop {
    n++;
    if (n % 15 == 0) { CreateEnemyFromScript("foe", 64 + (n * 37) % 320, 40, 0, 0, 0); }
    if (n == 180) { Clear; }
  }
}
script_enemy foe {
  let f = 0;
  @Initialize { SetLife(20); }
  @MainLoop {
    f++;
    SetCollisionA(GetX, GetY, 16);
    if (f % 8 == 0) { CreateShot01(GetX, GetY, 3, GetAngleToPlayer, RED01, 5); }
    if (f == 50) { VanishEnemy; }
  }
  @DrawLoop { }
}
"""
MISS_STAGE = """#Quillvane[Stage]
#Title[Bench miss]
#Player[FREE]
script_stage_main {
  let n = 0;
  @MainLoop {
    n++;
    if (GetPlayerLife > 1) { AddPlayerLife(1 - GetPlayerLife); }
    if (n % 100 == 0) { ShootDownPlayer; }
  }
}
"""

# The title's rows.
ROW_ALL, ROW_SINGLE, ROW_PLURAL, ROW_STAGE, ROW_RANDOM, ROW_DIRECTORY, ROW_QUIT = range(7)
# The lists as the bench's folder makes them (entries sorted by path).
ALL_LATTICE = 2
SINGLE_ECHO = 1
PLURAL_PLURAL = 0
STAGE_CLEAR, STAGE_WORDS = 0, 2
BENCH_MISS = 1  # in the folder view of the bench's own folder
PLAYS_PER_ROUND = 9


class Keys:
    """The keys file being written, and the cursors the screens keep from play to play."""

    def __init__(self):
        self.lines = []
        self.t = 30  # the title's first frames take no keys
        self.title_row = 0
        self.list_rows = {}
        self.player_row = 0
        self.named = False  # a replay name was typed once: the name entry offers it again

    def press(self, code, wait=12):
        self.lines.append(f"{self.t} {self.t} {code}")
        # Looking for where a changed round loses its way: a snapshot before every key.
        if os.environ.get("QVLAR_BENCH_SNAPSHOTS") and wait >= 4:
            self.lines.append(f"{self.t + wait - 2} {self.t + wait - 2} {K_HOME}")
        self.t += wait

    def hold(self, code, frames):
        """Holds the key from now for `frames` frames (the time passes)."""
        self.lines.append(f"{self.t} {self.t + frames - 1} {code}")
        self.t += frames

    def wait(self, frames):
        self.t += frames

    def move(self, now, target):
        for _ in range(abs(target - now)):
            self.press(K_DOWN if target > now else K_UP, 4)
        return target

    def title(self, row):
        """From the title (its keys taken) into the list of that row."""
        self.wait(10)
        self.title_row = self.move(self.title_row, row)
        self.press(K_Z, 40)  # the list opens three frames later, under a fade

    def pick(self, list_type, row):
        """From a list, its entry's detail and the player select, to the play's start."""
        self.list_rows[list_type] = self.move(self.list_rows.get(list_type, 0), row)
        self.press(K_Z, 12)  # the detail takes the keys
        self.press(K_Z, 30)  # the player select, three frames later, under a fade

    def player(self, row):
        self.player_row = self.move(self.player_row, row)
        self.press(K_Z, 10)  # the play starts three frames later

    def pause(self, row):
        """The pause, and the item of that row (0 resume, 1 title, 2 lists, 3 start over)."""
        self.press(K_ESC, 20)
        for _ in range(row):
            self.press(K_DOWN, 5)
        self.press(K_Z, 40)

    def back_to_title(self):
        self.press(K_R, 40)


def make_round(k):
    # The title idles first, and the memory is read meanwhile: the play before has gone, and
    # what the render thread still had of it is done.
    k.wait(IDLE_FRAMES)
    # 1. All: the frost boss into its second attack (shot at only at first, lest it is beaten),
    # a snapshot, R.
    k.title(ROW_ALL)
    k.pick("all", ALL_LATTICE)
    k.player(0)
    k.hold(K_Z, 150)
    k.press(K_HOME, 1)
    k.wait(400)
    k.back_to_title()
    # 2. Single: the older-language boss, the pause, the title.
    k.title(ROW_SINGLE)
    k.pick("single", SINGLE_ECHO)
    k.player(1)
    k.hold(K_Z, 480)
    k.wait(20)
    k.pause(1)
    # 3. Plural: the plural boss, the pause, the lists, Esc.
    k.title(ROW_PLURAL)
    k.pick("plural", PLURAL_PLURAL)
    k.player(2)
    k.hold(K_Z, 420)
    k.wait(20)
    k.pause(2)
    k.press(K_ESC, 30)
    # 4. Stage: the stage of words read on, started over from the pause, then R.
    k.title(ROW_STAGE)
    k.pick("stage", STAGE_WORDS)
    k.player(3)
    for _ in range(12):
        k.press(K_Z, 25)
    k.wait(20)
    k.pause(3)
    for _ in range(10):
        k.press(K_Z, 25)
    k.back_to_title()
    # 5. Stage: the bench's stage to its clear, its replay saved and played back.
    k.title(ROW_STAGE)
    k.pick("stage", STAGE_CLEAR)
    k.player(4)
    k.wait(290)  # the clear, past its sixty frames
    k.press(K_Z, 12)  # the replay question
    k.press(K_Z, 12)  # "yes": the slots
    k.press(K_Z, 12)  # slot 0: the name entry
    k.press(K_UP, 6)
    k.press(K_LEFT, 6)  # the end cell
    if not k.named:
        k.press(K_Z, 6)  # "NONAME"
        k.named = True
    k.press(K_Z, 30)  # saved, back in the list
    k.press(K_Z, 10)  # the detail lists the replay
    k.press(K_DOWN, 6)
    k.press(K_Z, 10)  # played back, three frames later
    k.wait(290)
    k.press(K_Z, 40)  # the replay's clear: back in the list
    k.press(K_ESC, 30)
    # 6. Directory: the bench's folder, the stage that shoots the player down: a continue, the
    # end, the box, Esc to the parent folder and the title.
    k.title(ROW_DIRECTORY)
    k.press(K_Z, 30)  # into the folder (its cursor starts at the top)
    k.move(0, BENCH_MISS)
    k.press(K_Z, 12)
    k.press(K_Z, 30)
    k.player(0)
    k.wait(300)  # shot down to the continue screen
    k.press(K_Z, 30)  # continue
    k.wait(300)
    k.press(K_DOWN, 6)
    k.press(K_Z, 30)  # the end: a continued play saves no replay
    k.press(K_Z, 40)  # back in the folder
    k.press(K_ESC, 30)
    k.press(K_ESC, 30)
    # 7. Random: the frost boss again, R.
    k.title(ROW_RANDOM)
    k.press(K_Z, 12)
    k.press(K_Z, 30)
    k.player(1)
    k.hold(K_Z, 300)
    k.back_to_title()


def make_keys(rounds, quit=True):
    k = Keys()
    for _ in range(rounds):
        make_round(k)
    if not quit:
        return "\n".join(k.lines) + "\n", k
    k.wait(IDLE_FRAMES)
    k.title_row = k.move(k.title_row, ROW_QUIT)
    k.press(K_Z, 10)
    return "\n".join(k.lines) + "\n", k


PROBE_C = r"""
/* Preloaded into the engine: a thread that answers each byte read from $QVLAR_HEAP_ASK with a
   line "in-use mmapped arena" of mallinfo2 written to $QVLAR_HEAP_TELL. */
#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
static void* answer(void* unused) {
  (void)unused;
  int ask = open(getenv("QVLAR_HEAP_ASK"), O_RDONLY);
  int tell = open(getenv("QVLAR_HEAP_TELL"), O_WRONLY);
  char c;
  while (ask >= 0 && tell >= 0 && read(ask, &c, 1) == 1) {
    struct mallinfo2 m = mallinfo2();
    char line[96];
    int n = snprintf(line, sizeof line, "%zu %zu %zu\n", m.uordblks, m.hblkhd, m.arena);
    if (write(tell, line, n) != n) break;
  }
  return NULL;
}
__attribute__((constructor)) static void start(void) {
  if (getenv("QVLAR_HEAP_ASK") == NULL || getenv("QVLAR_HEAP_TELL") == NULL) return;
  pthread_t t;
  pthread_create(&t, NULL, answer, NULL);
  pthread_detach(t);
}
"""


def rss_kb(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


class Probe:
    def __init__(self, folder):
        self.ask_path = os.path.join(folder, "heap_ask")
        self.tell_path = os.path.join(folder, "heap_tell")
        os.mkfifo(self.ask_path)
        os.mkfifo(self.tell_path)
        self.ask = self.tell = None

    def env(self):
        return {"QVLAR_HEAP_ASK": self.ask_path, "QVLAR_HEAP_TELL": self.tell_path}

    def open(self, engine, seconds=60):
        """False when the engine's probe thread never opened its end (no probe, then)."""
        # The probe's thread opens the asking end, then the telling one; an engine that ended
        # or never loaded the probe opens neither.
        deadline = time.monotonic() + seconds
        while self.ask is None:
            try:
                self.ask = os.open(self.ask_path, os.O_WRONLY | os.O_NONBLOCK)
            except OSError:
                if engine.poll() is not None or time.monotonic() > deadline:
                    return False
                time.sleep(0.05)
        os.set_blocking(self.ask, True)
        self.tell = os.fdopen(os.open(self.tell_path, os.O_RDONLY), "r")
        return True

    def heap(self):
        """The heap in use (allocated chunks plus mapped blocks), in kB."""
        try:
            os.write(self.ask, b"?")
            used, mapped, _ = (int(v) for v in self.tell.readline().split())
            return (used + mapped) // 1024
        except (OSError, ValueError):
            return None


def start_display():
    if os.environ.get("DISPLAY"):
        return None, os.environ["DISPLAY"]
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1024x768x24",
                             "-noreset", "-nolisten", "tcp"], pass_fds=(w,),
                            stderr=subprocess.DEVNULL)
    os.close(w)
    number = b""
    while not number.endswith(b"\n"):
        c = os.read(r, 1)
        if not c:
            break
        number += c
    os.close(r)
    return xvfb, ":" + number.decode().strip()


def make_app(build, folder):
    game = os.path.join(build, "game")
    app = os.path.join(folder, "game")
    os.makedirs(app)
    for part in ("qv_lar.dat", "script", "player", "se", "bgm"):
        src = os.path.join(game, part)
        if os.path.isdir(src):
            shutil.copytree(src, os.path.join(app, part))
        elif os.path.exists(src):
            shutil.copy(src, app)
    os.makedirs(os.path.join(app, "script", "a_bench"))
    with open(os.path.join(app, "script", "a_bench", "clear.txt"), "w") as f:
        f.write(CLEAR_STAGE)
    with open(os.path.join(app, "script", "a_bench", "miss.txt"), "w") as f:
        f.write(MISS_STAGE)
    return app


def run_loop(build, rounds, folder, display, probe_so, timeout_per_round):
    """The samples (plays done, VmRSS kB, heap kB) and the frames of the keys file."""
    app = make_app(build, folder)
    runtime = os.path.join(folder, "run")
    os.makedirs(runtime, mode=0o700)
    text, keys = make_keys(rounds)
    keys_path = os.path.join(folder, "keys.txt")
    with open(keys_path, "w") as f:
        f.write(text)
    probe = Probe(folder) if probe_so else None
    env = dict(os.environ, DISPLAY=display, QVLAR_APP_DIR=app + "/", XDG_RUNTIME_DIR=runtime,
               QVLAR_DIALOGS="log", QVLAR_LOG="stderr", QVLAR_STEP="1", QVLAR_KEYS=keys_path,
               SDL_AUDIODRIVER="dummy")
    if probe:
        env.update(probe.env(), LD_PRELOAD=probe_so)
    err_path = os.path.join(folder, "engine.err")
    err = open(err_path, "wb")
    engine = subprocess.Popen([os.path.join(build, "game", "qv_lar")], env=env, stderr=err,
                              stdout=subprocess.DEVNULL)
    if probe and not probe.open(engine):
        print("(the heap probe did not answer: the heap in use is not shown)")
        probe = None
    # Each time the title opens a round, and at the title of the end.
    samples = []
    seen = 0
    deadline = time.monotonic() + 120 + timeout_per_round * rounds
    while engine.poll() is None and time.monotonic() < deadline and len(samples) <= rounds:
        time.sleep(0.02)
        with open(err_path, "rb") as f:
            log = f.read().decode("utf-8", "replace")
        titles = log.count(TITLE)
        if titles > seen:
            seen = titles
            if (titles - 1) % TITLES_PER_ROUND == 0:
                time.sleep(SAMPLE_DELAY)
                samples.append((log.count(STARTED), rss_kb(engine.pid),
                                probe.heap() if probe else None))
    while engine.poll() is None and time.monotonic() < deadline:
        time.sleep(0.1)
    if engine.poll() is None:
        engine.send_signal(signal.SIGKILL)
        engine.wait()
        raise SystemExit(f"FAIL: the run of {rounds} rounds did not end in time; see {err_path}")
    err.close()
    with open(err_path, "rb") as f:
        log = f.read().decode("utf-8", "replace")
    want_starts = PLAYS_PER_ROUND * rounds
    if (engine.returncode != 0 or QUIT not in log or log.count(STARTED) != want_starts or
            log.count(CLEARED) < 2 * rounds):
        raise SystemExit(f"FAIL: the run of {rounds} rounds lost its way (exit {engine.returncode}, "
                         f"{log.count(STARTED)} starts of {want_starts}, {log.count(CLEARED)} "
                         f"clears of at least {2 * rounds}); see {err_path}")
    if "[dialog]" in log:
        raise SystemExit(f"FAIL: the engine showed a box; see {err_path}")
    return samples, keys.t


def report(rounds, warmup, samples, frames):
    print(f"== {rounds} rounds ({rounds * PLAYS_PER_ROUND} plays, {frames} frames): at the title "
          "before each round and after the last")
    print("  plays   VmRSS kB   heap kB   per play since the last line")
    for i, (n, rss, heap) in enumerate(samples):
        line = f"  {n:5d} {rss:10d} {heap if heap is not None else '-':>9}"
        if i > 0:
            p, prss, pheap = samples[i - 1]
            line += f"   VmRSS {(rss - prss) / (n - p):+8.1f} kB"
            if heap is not None and pheap is not None:
                line += f", heap {(heap - pheap) / (n - p):+8.1f} kB"
        print(line)
    if len(samples) <= warmup + 1:
        print("  (too few rounds after the warm-up for a growth)")
        return None
    (a_n, a_rss, a_heap), (b_n, b_rss, b_heap) = samples[warmup], samples[-1]
    rss_rate = (b_rss - a_rss) / (b_n - a_n)
    heap_rate = (b_heap - a_heap) / (b_n - a_n) if a_heap is not None and b_heap is not None else None
    heap_text = f", heap in use {heap_rate:+.1f} kB a play" if heap_rate is not None else ""
    print(f"  after the warm-up (plays {a_n} to {b_n}): VmRSS {rss_rate:+.1f} kB a play{heap_text}")
    return rss_rate, heap_rate


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(here, "..", "build"),
                        help="the build folder whose game/ is played (default: build)")
    parser.add_argument("--rounds", type=int, default=3,
                        help="rounds of the shorter loop; the longer has twice as many")
    parser.add_argument("--warmup", type=int, default=2, help="rounds left out of the growth")
    parser.add_argument("--keep", help="a folder to keep the runs' files in")
    parser.add_argument("--only", type=int, help="run one loop of this many rounds")
    parser.add_argument("--round-seconds", type=int, default=900,
                        help="the time a round may take before the run is given up")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    if not os.path.exists(os.path.join(build, "game", "qv_lar")):
        raise SystemExit(f"no engine in {build}/game")
    top = args.keep or tempfile.mkdtemp(prefix="qv_front_end_memory_")
    os.makedirs(top, exist_ok=True)
    probe_so = os.path.join(top, "heap_probe.so")
    probe_c = os.path.join(top, "heap_probe.c")
    with open(probe_c, "w") as f:
        f.write(PROBE_C)
    cc = shutil.which("cc") or shutil.which("gcc") or shutil.which("clang")
    if cc is None or subprocess.call([cc, "-O2", "-shared", "-fPIC", "-o", probe_so, probe_c,
                                      "-lpthread"]) != 0:
        print("(no heap probe: the heap in use is not shown)")
        probe_so = None
    xvfb, display = start_display()
    try:
        lengths = [args.only] if args.only else [args.rounds, 2 * args.rounds]
        ends = []
        for rounds in lengths:
            folder = os.path.join(top, f"rounds{rounds}")
            shutil.rmtree(folder, ignore_errors=True)
            os.makedirs(folder)
            began = time.monotonic()
            samples, frames = run_loop(build, rounds, folder, display, probe_so,
                                       args.round_seconds)
            report(rounds, args.warmup, samples, frames)
            ends.append(samples[-1])
            print(f"  ({time.monotonic() - began:.0f} s)")
            sys.stdout.flush()
        if len(ends) == 2:
            (n1, rss1, heap1), (n2, rss2, heap2) = ends
            heap_text = (f", heap in use {(heap2 - heap1) / (n2 - n1):+.1f} kB"
                         if heap1 is not None and heap2 is not None else "")
            print(f"== the longer loop against the shorter at their ends: VmRSS "
                  f"{(rss2 - rss1) / (n2 - n1):+.1f} kB{heap_text} for each play more")
    finally:
        if xvfb is not None:
            xvfb.terminate()
            xvfb.wait()
        if not args.keep:
            shutil.rmtree(top, ignore_errors=True)


if __name__ == "__main__":
    main()
