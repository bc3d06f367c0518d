#!/usr/bin/env python3
"""corvalink-exporter beside a small Python exporter (bench/peer/exporter.py, Debian's
python3-prometheus-client) on the same simulated routers at the same interval: CPU per poll and
resident memory, side by side in one run.

    bench/exporter_peer.py BUILD [--routers 50,500,2000] [--seconds 60] [--interval 10]
                                 [--per-simulator 25]

BUILD is a release build (tools/exporter/corvalink-exporter, tools/routersim/corvalink-routersim).
For each router count, simulators on loopback serve --per-simulator routers each (at most 32; one thread
per connection); each exporter in turn polls them all every --interval seconds; after every
router is up and a warm-up interval, --seconds of steady polling are measured: the exporter's
on-CPU time (all threads, /proc/PID/task/*/schedstat) over the polls the simulators saw, and
its resident memory at the end. Targets: at least 5 times less CPU per poll and 3 times less
memory than the Python exporter at every count.
"""
import argparse
import math
import pathlib
import re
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


def free_port():
    import socket
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for_port(errors, pattern, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        errors.seek(0)
        found = re.search(pattern, errors.read())
        if found:
            return int(found.group(1))
        time.sleep(0.1)
    errors.seek(0)
    raise RuntimeError("the exporter did not start: " + errors.read()[-2000:])


def up_count(port):
    with urllib.request.urlopen(f"http://127.0.0.1:{port}/metrics", timeout=30) as answer:
        text = answer.read().decode()
    return len(re.findall(r"^corvalink_up\{[^}]*\} 1(\.0)?$", text, re.M))


def measure(command, pattern, routers, logs, seconds, interval, folder, name):
    errors = open(folder / f"{name}.err", "w+")
    program = subprocess.Popen(command, stderr=errors, stdout=subprocess.DEVNULL)
    try:
        port = wait_for_port(errors, pattern)
        deadline = time.monotonic() + 240
        while up_count(port) < routers and time.monotonic() < deadline:
            time.sleep(1)
        up = up_count(port)
        # CPU is counted per poll, so a few routers still logging in change little.
        if up < routers * 0.9:
            raise RuntimeError(f"{name}: only {up} of {routers} routers came up")
        time.sleep(interval)
        polls_before, cpu_before = exporter_load.polls_seen(logs), procstat.run_ns(program.pid)
        time.sleep(seconds)
        polls_after, cpu_after = exporter_load.polls_seen(logs), procstat.run_ns(program.pid)
        rss = procstat.resident_kib(program.pid)
        threads = len(procstat.threads(program.pid))
        started = time.monotonic()
        up_count(port)
        scrape_ms = (time.monotonic() - started) * 1000
    finally:
        procstat.end(program)
    polls = polls_after - polls_before
    return {"up": up, "polls": polls, "cpu_us": (cpu_after - cpu_before) / 1000 / max(polls, 1),
            "rss_kib": rss, "threads": threads, "scrape_ms": scrape_ms}


def run(build, routers, seconds, interval, per_simulator):
    with tempfile.TemporaryDirectory(prefix="corvalink-exporter-peer-") as name:
        folder = pathlib.Path(name)
        count = math.ceil(routers / per_simulator)
        sims = [exporter_load.start_simulator(build, folder, i) for i in range(count)]
        ports = [sims[i % count][1] for i in range(routers)]
        logs = [log for _, _, log in sims]
        config = exporter_load.write_config(folder, ports, interval)
        try:
            ours = measure([str(build / "tools/exporter/corvalink-exporter"), "--config",
                            str(config), "--listen", "127.0.0.1:0"],
                           r"listening on http://127\.0\.0\.1:(\d+)/", routers, logs, seconds,
                           interval, folder, "ours")
            peer_port = free_port()
            theirs = measure([PEER_PYTHON, str(PEER), "--port", str(peer_port), "--interval",
                              str(interval)] + [str(p) for p in ports],
                             r"listening on http://127\.0\.0\.1:(\d+)/", routers, logs, seconds,
                             interval, folder, "python")
        finally:
            for sim, _, _ in sims:
                sim.stdin.close()
                sim.wait(timeout=30)
        return ours, theirs


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", type=pathlib.Path)
    parser.add_argument("--routers", default="50,500,2000")
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--interval", type=int, default=10)
    parser.add_argument("--per-simulator", type=int, default=25)
    options = parser.parse_args()
    met = True
    print(f"corvalink-exporter against the Python exporter, {options.seconds:g} s at "
          f"{options.interval} s per poll")
    for routers in (int(n) for n in options.routers.split(",")):
        ours, theirs = run(options.build, routers, options.seconds, options.interval,
                           options.per_simulator)
        cpu = theirs["cpu_us"] / ours["cpu_us"]
        memory = theirs["rss_kib"] / ours["rss_kib"]
        print(f"  {routers:5d} routers: ours {ours['cpu_us']:.0f} us/poll, "
              f"{ours['rss_kib'] / 1024:.1f} MiB, {ours['threads']} threads, {ours['polls']} polls, /metrics "
              f"{ours['scrape_ms']:.0f} ms;"
              f" Python {theirs['cpu_us']:.0f} us/poll, {theirs['rss_kib'] / 1024:.1f} MiB, "
              f"{theirs['polls']} polls, {theirs['up']} up; Python/ours CPU {cpu:.2f}x (target >= {CPU_TARGET:g}), "
              f"memory {memory:.2f}x (target >= {MEMORY_TARGET:g})")
        met = met and cpu >= CPU_TARGET and memory >= MEMORY_TARGET
    print("  targets met" if met else "  TARGET MISSED")
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
