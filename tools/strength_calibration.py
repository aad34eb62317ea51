#!/usr/bin/env python3
"""Measures how Quillmere at UCI_LimitStrength plays against Debian's
stockfish at UCI_LimitStrength with the same UCI_Elo, and keeps every game.

  tools/strength_calibration.py [options] PHASE...     play, then print the table
  tools/strength_calibration.py [options] --table      print the table of the games kept

A PHASE is TC:GAMES:LEVEL,LEVEL,... e.g. 10+0.1:100:1900,2100,2200. The phases
are played one after the other; inside a phase the levels are played
interleaved, the level with the fewest games first, until each has GAMES.
Games are played in pairs: one opening of fastchess's book (in order, the
next one for each pair of the level), once with each colour. Each worker
plays one pair at a time on its own core (--cores, default 7,8), both engines
and fastchess pinned there; neither engine ponders, so they take turns.

Every finished pair is appended to DIR/TC/elo-LEVEL.pgn (DIR by default
~/.cache/quillmere/calibration); a pair that is interrupted is dropped. A
second run resumes where the first stopped and sums all the games of a
point. The first run copies the engine into DIR/quillmere and later runs play
that copy, so that the kept games are of one engine; --engine with another
binary is refused while DIR has games (use another DIR).

The table: per control and level, the games, Quillmere's score, wins, draws
and losses, and the Elo difference (positive: Quillmere is the stronger)
with its 95% error from the pairs (pentanomial, as fastchess reports it
with -repeat), and the games Quillmere lost by time, an illegal move, a
crash or a stall.
"""

import argparse
import filecmp
import math
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
FASTCHESS_DIR = ROOT.parent / "shared" / "tools" / "fastchess"
OUR_NAME = "quillmere"


def parse_phase(text):
    try:
        tc, games, levels = text.split(":")
        levels = [int(x) for x in levels.split(",")]
        games = int(games)
    except ValueError:
        raise argparse.ArgumentTypeError(f"not TC:GAMES:LEVEL,...: {text}")
    if not re.fullmatch(r"[0-9.]+(\+[0-9.]+)?", tc) or games < 2 or not levels:
        raise argparse.ArgumentTypeError(f"not TC:GAMES:LEVEL,...: {text}")
    return tc, games, levels


# --- the games kept -----------------------------------------------------------

def read_games(pgn):
    """The games of a PGN as dicts of their tags (and the last comment)."""
    games = []
    if not pgn.exists():
        return games
    tags = None
    for line in pgn.read_text(errors="replace").splitlines():
        m = re.match(r'\[(\w+) "(.*)"\]', line)
        if m:
            if tags is None or "_moves" in tags:
                tags = {}
                games.append(tags)
            tags[m.group(1)] = m.group(2)
        elif line.strip() and tags is not None:
            tags["_moves"] = tags.get("_moves", "") + " " + line
    return games


def our_score(game):
    result = game.get("Result")
    white = game.get("White") == OUR_NAME
    if result == "1-0":
        return 1.0 if white else 0.0
    if result == "0-1":
        return 0.0 if white else 1.0
    if result == "1/2-1/2":
        return 0.5
    return None


FAULT_WORDS = ("time", "illegal", "disconnect", "stall", "crash", "forfeit")


def our_fault(game):
    """Whether Quillmere lost the game by a fault rather than on the board."""
    if our_score(game) != 0.0:
        return False
    text = (game.get("Termination", "") + " " + game.get("_moves", "")[-300:]).lower()
    return any(w in text for w in FAULT_WORDS) and "mate" not in game.get("Termination", "").lower()


def elo(score):
    score = min(max(score, 1e-6), 1 - 1e-6)
    return -400.0 * math.log10(1.0 / score - 1.0)


def summary(games):
    """(games, score, wins, draws, losses, elo, error, faults) of a point."""
    scores = [s for s in (our_score(g) for g in games) if s is not None]
    n = len(scores)
    if n == 0:
        return None
    wins, draws = scores.count(1.0), scores.count(0.5)
    mean = sum(scores) / n
    pairs = [(scores[i] + scores[i + 1]) / 2 for i in range(0, n - 1, 2)]
    if len(pairs) >= 2:
        pmean = sum(pairs) / len(pairs)
        var = sum((p - pmean) ** 2 for p in pairs) / (len(pairs) - 1)
        se = math.sqrt(var / len(pairs))
    else:
        se = 0.5 / math.sqrt(n)
    error = (elo(mean + 1.96 * se) - elo(mean - 1.96 * se)) / 2
    faults = sum(1 for g in games if our_fault(g))
    return n, mean, wins, draws, n - wins - draws, elo(mean), error, faults


def point_path(directory, tc, level):
    return directory / tc / f"elo-{level}.pgn"


def print_table(directory, out=sys.stdout):
    print(f"{'TC':<8} {'UCI_Elo':>7} {'games':>6} {'score':>7} {'W-D-L':>11}  "
          f"{'Elo difference':<16} faults", file=out)
    for tc_dir in sorted(p for p in directory.iterdir() if p.is_dir()):
        def level_of(p):
            return int(p.stem.split("-")[1])
        for pgn in sorted(tc_dir.glob("elo-*.pgn"), key=level_of):
            s = summary(read_games(pgn))
            if s is None:
                continue
            n, mean, w, d, l, e, err, faults = s
            print(f"{tc_dir.name:<8} {level_of(pgn):>7} {n:>6} {100 * mean:>6.1f}% "
                  f"{f'{w}-{d}-{l}':>11}  {f'{e:+.0f} +/- {err:.0f}':<16} {faults}", file=out)
    out.flush()


# --- playing --------------------------------------------------------------------

class Calibration:
    def __init__(self, args):
        self.args = args
        self.dir = args.dir
        self.lock = threading.Lock()
        self.in_flight = {}  # (tc, level) -> pairs being played
        self.stopping = False
        self.processes = set()
        self.phases = args.phases

    def kept_pairs(self, tc, level):
        return len(read_games(point_path(self.dir, tc, level))) // 2

    def next_job(self):
        """The next (tc, level, opening) to play, or None when all is played."""
        with self.lock:
            if self.stopping:
                return None
            for tc, games, levels in self.phases:
                best = None
                for level in levels:
                    pairs = self.kept_pairs(tc, level) + self.in_flight.get((tc, level), 0)
                    if 2 * pairs < games and (best is None or pairs < best[0]):
                        best = (pairs, level)
                if best is not None:
                    pairs, level = best
                    self.in_flight[(tc, level)] = self.in_flight.get((tc, level), 0) + 1
                    return tc, level, pairs % self.openings + 1
                if any(self.in_flight.get((tc, level), 0) for level in levels):
                    # The phase's last pairs are still being played: wait for
                    # them, so that the next phase starts with this one done.
                    return "wait"
            return None

    def play_pair(self, core, tc, level, opening):
        point = point_path(self.dir, tc, level)
        point.parent.mkdir(parents=True, exist_ok=True)
        with tempfile.TemporaryDirectory(dir=self.dir) as tmp:
            tmp = Path(tmp)
            limit = ["option.UCI_LimitStrength=true", f"option.UCI_Elo={level}"]
            command = [
                "taskset", "-c", str(core), self.fastchess,
                "-engine", f"cmd={self.engine}", f"name={OUR_NAME}", "option.Hash=32", *limit,
                "-engine", f"cmd={self.opponent}", "name=stockfish", "option.Threads=1", "option.Hash=32", *limit,
                "-each", f"tc={tc}", "proto=uci",
                "-rounds", "1", "-repeat", "-concurrency", "1",
                "-openings", f"file={self.book}", "format=epd", "order=sequential", f"start={opening}",
                "-pgnout", f"file={tmp / 'pair.pgn'}", "timeleft=true",
                "-log", f"file={tmp / 'fastchess.log'}", "level=warn", "engine=true", "realtime=false",
                "-ping-ms", "5000", "-autosaveinterval", "0",
            ]
            with open(tmp / "fastchess.out", "w") as out:
                process = subprocess.Popen(command, cwd=tmp, stdout=out, stderr=subprocess.STDOUT)
                with self.lock:
                    self.processes.add(process)
                status = process.wait()
                with self.lock:
                    self.processes.discard(process)
            games = read_games(tmp / "pair.pgn")
            complete = len(games) == 2 and all(our_score(g) is not None for g in games)
            with self.lock:
                self.in_flight[(tc, level)] -= 1
                if self.stopping:
                    return
                log = point.with_suffix(".log")
                with open(log, "a") as f:
                    f.write(f"== {time.strftime('%Y-%m-%d %H:%M:%S')} core {core} opening {opening} "
                            f"status {status}\n")
                    f.write((tmp / "fastchess.out").read_text(errors="replace"))
                    if (tmp / "fastchess.log").exists():
                        f.write((tmp / "fastchess.log").read_text(errors="replace"))
                if not complete:
                    print(f"{time.strftime('%H:%M:%S')} {tc} {level}: the pair of opening {opening} did not "
                          f"finish (fastchess status {status}); see {log}", flush=True)
                    self.failures += 1
                    return
                with open(point, "a") as f:
                    f.write((tmp / "pair.pgn").read_text(errors="replace").rstrip("\n") + "\n\n")
                s = summary(read_games(point))
                n, mean, w, d, l, e, err, faults = s
                scores = sum(our_score(g) for g in games)
                print(f"{time.strftime('%H:%M:%S')} {tc} {level} opening {opening}: {scores:g}/2; "
                      f"{n} games, {100 * mean:.1f}%, {w}-{d}-{l}, {e:+.0f} +/- {err:.0f}, faults {faults}",
                      flush=True)

    def worker(self, core):
        while True:
            if self.failures >= self.args.max_failures:
                return
            job = self.next_job()
            if job is None:
                return
            if job == "wait":
                time.sleep(5)
                continue
            self.play_pair(core, *job)

    def stop(self, *_):
        with self.lock:
            self.stopping = True
            for p in self.processes:
                p.terminate()

    def run(self):
        a = self.args
        self.dir.mkdir(parents=True, exist_ok=True)
        kept = self.dir / "quillmere"
        has_games = any(self.dir.glob("*/elo-*.pgn"))
        if a.engine is not None:
            if has_games and kept.exists() and not filecmp.cmp(a.engine, kept, shallow=False):
                sys.exit(f"{self.dir} has games of another engine ({kept}); use another --dir")
            shutil.copy2(a.engine, kept)
        elif not kept.exists():
            built = ROOT / "build" / "quillmere"
            if not built.exists():
                sys.exit(f"no engine: give --engine (no {kept} or {built})")
            shutil.copy2(built, kept)
        self.engine = str(kept)
        self.opponent = shutil.which(a.opponent, path="/usr/games:" + os.environ.get("PATH", ""))
        if self.opponent is None:
            sys.exit(f"no engine called {a.opponent}")
        if not (FASTCHESS_DIR / "fastchess-src.tar.gz").exists():
            print(f"SKIP: the fastchess source is absent ({FASTCHESS_DIR})", file=sys.stderr)
            sys.exit(77)
        self.fastchess = subprocess.run([str(FASTCHESS_DIR / "build.sh")], check=True, text=True,
                                        stdout=subprocess.PIPE).stdout.strip()
        self.book = str(FASTCHESS_DIR / "openings.epd")
        self.openings = sum(1 for line in open(self.book) if line.strip())
        self.failures = 0
        signal.signal(signal.SIGTERM, self.stop)
        signal.signal(signal.SIGINT, self.stop)
        print(f"{time.strftime('%Y-%m-%d %H:%M:%S')} calibration in {self.dir}, engine {self.engine}, "
              f"opponent {self.opponent}, cores {a.cores}, phases "
              + " ".join(f"{tc}:{g}:{','.join(map(str, lv))}" for tc, g, lv in self.phases), flush=True)
        workers = [threading.Thread(target=self.worker, args=(core,)) for core in a.cores]
        for w in workers:
            w.start()
        for w in workers:
            while w.is_alive():
                w.join(1)
        print_table(self.dir)
        if self.failures:
            sys.exit(1)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("phases", nargs="*", type=parse_phase, metavar="PHASE")
    parser.add_argument("--dir", type=Path, default=Path.home() / ".cache" / "quillmere" / "calibration")
    parser.add_argument("--engine", type=Path, help="the Quillmere binary (default: the one kept, else build/quillmere)")
    parser.add_argument("--opponent", default="stockfish")
    parser.add_argument("--cores", type=lambda s: [int(c) for c in s.split(",")], default=[7, 8])
    parser.add_argument("--max-failures", type=int, default=4, help="stop after this many unfinished pairs")
    parser.add_argument("--table", action="store_true", help="only print the table of the games kept")
    args = parser.parse_args()
    if args.table:
        if not args.dir.is_dir():
            sys.exit(f"no games in {args.dir}")
        print_table(args.dir)
        return
    if not args.phases:
        parser.error("give a PHASE or --table")
    Calibration(args).run()


if __name__ == "__main__":
    main()
