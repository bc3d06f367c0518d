#!/usr/bin/env python3
"""corvalink-exporter beside a small Python exporter (bench/peer/exporter.py, Debian's
python3-prometheus-client) on simulated routers at the same interval: CPU per poll and resident
memory, both measured over the same windows.

    bench/exporter_peer.py BUILD [--routers 50,500,2000] [--rounds 5] [--seconds 30]
                                 [--interval 10] [--per-simulator 25] [--cpus LIST]

BUILD is a release build (tools/exporter/corvalink-exporter, tools/routersim/corvalink-routersim).
For each router count, both exporters run at once, each polling simulators of its own on
loopback (--per-simulator routers each, at most 32; one thread per connection) every --interval
seconds. Once every router of both is up and a warm-up interval has passed, --rounds windows
of --seconds each are measured, each window for both exporters at once: its on-CPU time (all
threads, /proc/PID/task/*/schedstat) over the polls its simulators saw, and its resident memory
at the window's end. A load that comes and goes on the machine so falls on both alike. Each
round is printed, then the medians; the verdict is the median of the rounds' ratios. Keep
--seconds a multiple of --interval: every router then makes the same number of polls in a
window whatever its phase. --cpus pins the bench, the simulators and both exporters to one
set of processors (taskset's list form, e.g. 8-14); by default they run where the bench was
started (the set is printed).

Targets: at least 5 times less CPU per poll and 3 times less memory than the Python exporter at
every count.
"""
import argparse
import math
import os
import pathlib
import re
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request

import exporter_load
import procstat

CPU_TARGET, MEMORY_TARGET = 5.0, 3.0
PEER = pathlib.Path(__file__).resolve().parent / "peer" / "exporter.py"
# Debian's interpreter, which has python3-prometheus-client.
PEER_PYTHON = "/usr/bin/python3"
LISTENING = r"listening on http://127\.0\.0\.1:(\d+)/"


def free_port():
    import socket
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for_port(errors, pattern, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = re.search(pattern, exporter_load.log_text(errors))
        if found:
            return int(found.group(1))
        time.sleep(0.1)
    raise RuntimeError("the exporter did not start: " + exporter_load.log_text(errors)[-2000:])


def up_count(port):
    with urllib.request.urlopen(f"http://127.0.0.1:{port}/metrics", timeout=30) as answer:
        text = answer.read().decode()
    return len(re.findall(r"^corvalink_up\{[^}]*\} 1(\.0)?$", text, re.M))


def scrape_ms(port):
    started = time.monotonic()
    up_count(port)
    return (time.monotonic() - started) * 1000


def parse_cpus(text):
    """taskset's list form ("8-14", "0,2,4-6") as a set of processor numbers."""
    cpus = set()
    for part in text.split(","):
        first, _, last = part.partition("-")
        cpus.update(range(int(first), int(last or first) + 1))
    return cpus


def cpu_list(cpus):
    """The set in taskset's list form, for the header."""
    ordered, parts = sorted(cpus), []
    for cpu in ordered:
        if parts and parts[-1][1] == cpu - 1:
            parts[-1][1] = cpu
        else:
            parts.append([cpu, cpu])
    return ",".join(f"{a}-{b}" if a != b else f"{a}" for a, b in parts)


class Exporter:
    """One exporter under test: its process, port, simulators and the counts at a window's
    start."""

    def __init__(self, name, folder):
        self.name, self.folder = name, folder
        self.sims, self.ports, self.logs = [], [], []
        self.program = self.port = None
        self.started = (0, 0)

    def start_simulators(self, build, routers, per_simulator):
        count = math.ceil(routers / per_simulator)
        for i in range(count):
            self.sims.append(exporter_load.start_simulator(build, self.folder, f"{self.name}{i}"))
        self.ports = [self.sims[i % count][1] for i in range(routers)]
        self.logs = [log for _, _, log in self.sims]

    def start(self, command):
        self.errors = open(self.folder / f"{self.name}.err", "w+")
        self.program = subprocess.Popen(command, stderr=self.errors, stdout=subprocess.DEVNULL)
        self.port = wait_for_port(self.errors, LISTENING)

    def up(self):
        return up_count(self.port)

    def begin(self):
        self.started = (exporter_load.polls_seen(self.logs), procstat.run_ns(self.program.pid))

    def end(self):
        polls = exporter_load.polls_seen(self.logs) - self.started[0]
        cpu_ns = procstat.run_ns(self.program.pid) - self.started[1]
        return {"polls": polls, "cpu_us": cpu_ns / 1000 / max(polls, 1),
                "rss_kib": procstat.resident_kib(self.program.pid)}

    def close(self):
        if self.program is not None:
            procstat.end(self.program)
        for sim, _, _ in self.sims:
            sim.stdin.close()
            sim.wait(timeout=30)


def wait_until_up(exporters, routers):
    deadline = time.monotonic() + 240
    while time.monotonic() < deadline and any(e.up() < routers for e in exporters):
        time.sleep(1)
    for exporter in exporters:
        up = exporter.up()
        # CPU is counted per poll, so a few routers still logging in change little.
        if up < routers * 0.9:
            raise RuntimeError(f"{exporter.name}: only {up} of {routers} routers came up")


def run(build, routers, options):
    """The rounds at one router count: [(ours, Python)] of {polls, cpu_us, rss_kib}, and the
    facts about ours at the end."""
    with tempfile.TemporaryDirectory(prefix="corvalink-exporter-peer-") as name:
        folder = pathlib.Path(name)
        ours, theirs = Exporter("ours", folder), Exporter("python", folder)
        try:
            for exporter in (ours, theirs):
                exporter.start_simulators(build, routers, options.per_simulator)
            config = exporter_load.write_config(folder, ours.ports, options.interval)
            ours.start([str(build / "tools/exporter/corvalink-exporter"), "--config",
                        str(config), "--listen", "127.0.0.1:0"])
            theirs.start([PEER_PYTHON, str(PEER), "--port", str(free_port()), "--interval",
                          str(options.interval)] + [str(p) for p in theirs.ports])
            wait_until_up((ours, theirs), routers)
            time.sleep(options.interval)
            rounds = []
            for _ in range(options.rounds):
                ours.begin()
                theirs.begin()
                time.sleep(options.seconds)
                rounds.append((ours.end(), theirs.end()))
                print_round(len(rounds), *rounds[-1])
            facts = {"threads": len(procstat.threads(ours.program.pid)),
                     "scrape_ms": scrape_ms(ours.port), "up": (ours.up(), theirs.up())}
        finally:
            for exporter in (ours, theirs):
                exporter.close()
        return rounds, facts


def print_round(number, ours, theirs):
    print(f"    round {number}: ours {ours['cpu_us']:.0f} us/poll, {ours['rss_kib'] / 1024:.1f} MiB, "
          f"{ours['polls']} polls; Python {theirs['cpu_us']:.0f} us/poll, "
          f"{theirs['rss_kib'] / 1024:.1f} MiB, {theirs['polls']} polls; CPU "
          f"{theirs['cpu_us'] / ours['cpu_us']:.2f}x, memory "
          f"{theirs['rss_kib'] / ours['rss_kib']:.2f}x", flush=True)


def summary(routers, rounds, facts):
    """The median line of one router count; True when its median round meets both targets."""
    median = lambda values: statistics.median(values)
    cpu = median([t["cpu_us"] / o["cpu_us"] for o, t in rounds])
    memory = median([t["rss_kib"] / o["rss_kib"] for o, t in rounds])
    print(f"  {routers:5d} routers, median of {len(rounds)}: ours "
          f"{median([o['cpu_us'] for o, _ in rounds]):.0f} us/poll, "
          f"{median([o['rss_kib'] for o, _ in rounds]) / 1024:.1f} MiB, {facts['threads']} threads, "
          f"/metrics {facts['scrape_ms']:.0f} ms; Python "
          f"{median([t['cpu_us'] for _, t in rounds]):.0f} us/poll, "
          f"{median([t['rss_kib'] for _, t in rounds]) / 1024:.1f} MiB; up at the end "
          f"{facts['up'][0]} and {facts['up'][1]}; Python/ours CPU {cpu:.2f}x (target >= "
          f"{CPU_TARGET:g}), memory {memory:.2f}x (target >= {MEMORY_TARGET:g})", flush=True)
    return cpu >= CPU_TARGET and memory >= MEMORY_TARGET


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build", type=pathlib.Path, help="a release build folder")
    parser.add_argument("--routers", default="50,500,2000", help="router counts, one run each")
    parser.add_argument("--rounds", type=int, default=5, help="measured windows per count")
    parser.add_argument("--seconds", type=float, default=30, help="length of each window")
    parser.add_argument("--interval", type=int, default=10, help="seconds between polls")
    parser.add_argument("--per-simulator", type=int, default=25,
                        help="routers served by one simulator")
    parser.add_argument("--cpus", type=parse_cpus, help="processors for every process, e.g. 8-14")
    options = parser.parse_args()
    if options.rounds < 1:
        parser.error("--rounds wants at least 1")
    if options.cpus:
        # Inherited by every process the bench starts.
        os.sched_setaffinity(0, options.cpus)
    met = True
    print(f"corvalink-exporter against the Python exporter, both at once, {options.rounds} "
          f"rounds of {options.seconds:g} s at {options.interval} s per poll, on CPUs "
          f"{cpu_list(os.sched_getaffinity(0))}", flush=True)
    for routers in (int(n) for n in options.routers.split(",")):
        print(f"  {routers} routers:", flush=True)
        rounds, facts = run(options.build, routers, options)
        met = summary(routers, rounds, facts) and met
    print("  targets met" if met else "  TARGET MISSED")
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
