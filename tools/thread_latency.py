#!/usr/bin/env python3
"""Measures how quickly a UCI engine answers at many threads, through its pipes as a GUI talks to it.

  tools/thread_latency.py ENGINE [--threads 16,64,256] [--movetime-threads 256,1024] [--runs 9]

For each count of --threads: `go infinite`, a pause while the search runs, then `stop`; the time from
writing `stop` to reading `bestmove`. For each count of --movetime-threads: the time from writing
`go movetime 100` to reading `bestmove`. Both are printed as median, min and max in milliseconds over
--runs searches of varied middlegame positions. ENGINE may be any UCI engine (for example
/usr/games/stockfish, to compare on the same cores); the figures depend on the load of the machine.
"""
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


class Engine:
    def __init__(self, command):
        self.p = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True, bufsize=1)

    def send(self, line):
        self.p.stdin.write(line + "\n")
        self.p.stdin.flush()

    def wait_for(self, prefix):
        for line in self.p.stdout:
            if line.startswith(prefix):
                return line
        sys.exit(f"the engine ended before answering {prefix}")

    def ready(self):
        self.send("isready")
        self.wait_for("readyok")

    def quit(self):
        self.send("quit")
        self.p.wait(timeout=60)


def figures(samples):
    return f"median {statistics.median(samples):8.1f}  min {min(samples):8.1f}  max {max(samples):8.1f} ms"


def measure(command, threads, runs, what):
    engine = Engine(command)
    engine.send("uci")
    engine.wait_for("uciok")
    engine.send(f"setoption name Threads value {threads}")
    engine.ready()
    samples = []
    for run in range(runs):
        engine.send("ucinewgame")
        engine.send("position fen " + POSITIONS[run % len(POSITIONS)])
        engine.ready()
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
    args = parser.parse_args()
    counts = lambda text: [int(n) for n in text.split(",") if n]
    for threads in counts(args.threads):
        print(f"stop to bestmove, {threads:5} threads: {figures(measure(args.engine, threads, args.runs, 'stop'))}",
              flush=True)
    for threads in counts(args.movetime_threads):
        print(f"go movetime 100,  {threads:5} threads: {figures(measure(args.engine, threads, args.runs, 'go'))}",
              flush=True)


if __name__ == "__main__":
    main()
