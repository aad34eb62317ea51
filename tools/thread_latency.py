#!/usr/bin/env python3
"""Measures how quickly a UCI engine answers at many threads, through its pipes as a GUI talks to it.

  tools/thread_latency.py ENGINE [--threads 16,64,256] [--movetime-threads 256,1024] [--runs 9]
                          [--engine-cpus 9-12] [--harness-cpus 9-12] [--nps-threads 64,256] [--nps-movetime 2500]

For each count of --threads: `go infinite`, a pause while the search runs, then `stop`; the time from
writing `stop` to reading `bestmove`. For each count of --movetime-threads: the time from writing
`go movetime 100` to reading `bestmove`. Both are printed as median, 90th percentile, min and max in
milliseconds over --runs searches of varied middlegame positions, with the load average before and
after. For each count of --nps-threads (none by default): the nodes per second of the last info line
of `go movetime` --nps-movetime, median, min and max over --runs searches. ENGINE may be any UCI engine (for example /usr/games/stockfish, to compare on the same cores).

--engine-cpus pins the engine (and all its threads) to those cores, --harness-cpus this script; by
default both keep the affinity they were started with. The figures include the time this script
takes to wake up when the answer arrives: with the script on the engine's cores, that is a wait for
a core behind the engine's threads too. The figures depend on the load of the machine.
"""
import os
import argparse
import statistics
import subprocess
import sys
import time

POSITIONS = [
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "rnbq1rk1/ppp1bppp/4pn2/3p4/2PP4/2N2N2/PP2PPPP/R1BQKB1R w KQ - 4 6",
    "r2q1rk1/pp2bppp/2n1pn2/2pp4/3P1B2/2P1PN2/PPBN1PPP/R2QK2R w KQ - 0 9",
]


def cpu_list(text):
    """The cores of a list such as 9-12 or 9,11."""
    cpus = set()
    for part in text.split(","):
        first, _, last = part.partition("-")
        cpus.update(range(int(first), int(last or first) + 1))
    return cpus


class Engine:
    def __init__(self, command, cpus=None):
        pin = (lambda: os.sched_setaffinity(0, cpus)) if cpus else None
        self.p = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True, bufsize=1, preexec_fn=pin)

    def send(self, line):
        self.p.stdin.write(line + "\n")
        self.p.stdin.flush()

    def wait_for(self, prefix, keep=None):
        """The line that starts with prefix; with keep, the lines before it that start with keep too."""
        kept = []
        for line in self.p.stdout:
            if line.startswith(prefix):
                return kept + [line] if keep else line
            if keep and line.startswith(keep):
                kept.append(line)
        sys.exit(f"the engine ended before answering {prefix}")

    def ready(self):
        self.send("isready")
        self.wait_for("readyok")

    def quit(self):
        self.send("quit")
        self.p.wait(timeout=60)


def figures(samples):
    ordered = sorted(samples)
    p90 = ordered[min(len(ordered) - 1, (9 * len(ordered)) // 10)]
    return (f"median {statistics.median(samples):8.1f}  p90 {p90:8.1f}  min {min(samples):8.1f}"
            f"  max {max(samples):8.1f} ms")


def load():
    """The load average of the last minute."""
    return f"{os.getloadavg()[0]:.0f}"


def nodes_per_second(lines):
    """The nps figure of the last of these lines that has one."""
    for line in reversed(lines):
        words = line.split()
        if "nps" in words:
            return int(words[words.index("nps") + 1])
    sys.exit("the engine reported no nodes per second")


def measure(command, threads, runs, what, cpus, movetime=0):
    engine = Engine(command, cpus)
    engine.send("uci")
    engine.wait_for("uciok")
    engine.send(f"setoption name Threads value {threads}")
    engine.ready()
    samples = []
    for run in range(runs):
        engine.send("ucinewgame")
        engine.send("position fen " + POSITIONS[run % len(POSITIONS)])
        engine.ready()
        if what == "nps":
            engine.send(f"go movetime {movetime}")
            samples.append(nodes_per_second(engine.wait_for("bestmove", keep="info")))
            continue
        if what == "stop":
            engine.send("go infinite")
            time.sleep(0.5)
            start = time.monotonic()
            engine.send("stop")
        else:
            start = time.monotonic()
            engine.send("go movetime 100")
        engine.wait_for("bestmove")
        samples.append((time.monotonic() - start) * 1000)
    engine.quit()
    return samples


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("engine", nargs="+")
    parser.add_argument("--threads", default="16,64,256")
    parser.add_argument("--movetime-threads", default="256,1024")
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--engine-cpus", type=cpu_list)
    parser.add_argument("--harness-cpus", type=cpu_list)
    parser.add_argument("--nps-threads", default="")
    parser.add_argument("--nps-movetime", type=int, default=2500)
    args = parser.parse_args()
    if args.harness_cpus:
        os.sched_setaffinity(0, args.harness_cpus)
    counts = lambda text: [int(n) for n in text.split(",") if n]
    rows = [("stop to bestmove,", threads, "stop") for threads in counts(args.threads)]
    rows += [("go movetime 100, ", threads, "go") for threads in counts(args.movetime_threads)]
    rows += [("nodes per second,", threads, "nps") for threads in counts(args.nps_threads)]
    for label, threads, what in rows:
        before = load()
        samples = measure(args.engine, threads, args.runs, what, args.engine_cpus, args.nps_movetime)
        if what == "nps":
            print(f"{label} {threads:5} threads: median {statistics.median(samples):11,.0f}  min {min(samples):11,}"
                  f"  max {max(samples):11,}  (load {before} to {load()})", flush=True)
        else:
            print(f"{label} {threads:5} threads: {figures(samples)}  (load {before} to {load()})", flush=True)


if __name__ == "__main__":
    main()
