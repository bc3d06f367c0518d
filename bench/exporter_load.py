#!/usr/bin/env python3
"""One corvalink-exporter polling many simulated routers: CPU per poll and memory per router.

    bench/exporter_load.py BUILD [--routers 50] [--seconds 60] [--interval 1] [--warmup 5]

Runs the exporter twice from BUILD (a release build: tools/exporter/corvalink-exporter and
tools/routersim/corvalink-routersim): once with one router, once with --routers, each router a
simulator of its own on loopback, every router polled each --interval seconds. After the warm-up
it measures --seconds of steady polling:
  - CPU per poll: the exporter's on-CPU time over the window (the sum over its threads, from
    /proc/PID/task/*/schedstat, in nanoseconds) divided by the polls the simulators saw;
  - resident memory (VmRSS) at the end of the window, per router and as the growth per router
    from one router to many.
Targets: CPU per poll within 1.5 times the one-router figure; under 1 MiB per router.
"""
import argparse
import os
import pathlib
import re
import subprocess
import sys
import tempfile
import time
import urllib.request

import procstat

MODEL, PASSWORD = "SAR703", "secret"
# The first command of every poll of the home-shell dialect.
POLL_COMMAND = 'command "adsl show rate"'
CPU_RATIO_TARGET = 1.5
MEMORY_TARGET_KIB = 1024


def start_simulator(build, folder, index, sessions=None):
    """A simulator of its own on loopback; `sessions` connections at once where given."""
    log = folder / f"router{index}.log"
    served = ["--max-sessions", str(sessions)] if sessions else []
    sim = subprocess.Popen(
        [str(build / "tools/routersim/corvalink-routersim"), "--model", MODEL, "--password",
         PASSWORD, "--port", "0", "--quit-on-eof", *served, "--log", str(log)],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    line = sim.stdout.readline()
    match = re.match(r"PORT (\d+)", line)
    if not match:
        raise RuntimeError(f"simulator {index} did not start: {line!r}")
    return sim, int(match.group(1)), log


def write_config(folder, ports, interval):
    """The exporter's configuration: a router on each of `ports` (one may repeat), polled every
    `interval` seconds; its path."""
    config = folder / "exporter.ini"
    config.write_text("".join(
        f"[router r{i}]\nmodel = {MODEL}\naddress = 127.0.0.1:{port}\n"
        f"password = {PASSWORD}\ninterval = {interval}\n\n"
        for i, port in enumerate(ports)))
    return config


def log_text(errors):
    """What a child has written so far to `errors`, a file it shares with the bench. Read at
    an offset of its own: a seek would move the offset that the child writes at (the two share
    one open file), and its next lines would overwrite the first."""
    size = os.fstat(errors.fileno()).st_size
    return os.pread(errors.fileno(), size, 0).decode(errors="replace")


def polls_seen(logs):
    return sum(log.read_text(errors="replace").count(POLL_COMMAND) for log in logs)


def scrape(port):
    with urllib.request.urlopen(f"http://127.0.0.1:{port}/metrics", timeout=5) as answer:
        return answer.read().decode()


def run(build, routers, seconds, interval, warmup):
    with tempfile.TemporaryDirectory(prefix="corvalink-exporter-bench-") as name:
        folder = pathlib.Path(name)
        sims = [start_simulator(build, folder, i) for i in range(routers)]
        config = write_config(folder, [port for _, port, _ in sims], interval)
        errors = open(folder / "exporter.err", "w+")
        exporter = subprocess.Popen(
            [str(build / "tools/exporter/corvalink-exporter"), "--config", str(config),
             "--listen", "127.0.0.1:0"], stderr=errors)
        try:
            port = None
            for _ in range(100):
                found = re.search(r"listening on http://127\.0\.0\.1:(\d+)/", log_text(errors))
                if found:
                    port = int(found.group(1))
                    break
                time.sleep(0.1)
            if port is None:
                raise RuntimeError("the exporter did not start")
            deadline = time.monotonic() + 30
            while scrape(port).count("} 1\n", 0) < routers and time.monotonic() < deadline:
                time.sleep(0.2)
            time.sleep(warmup)
            logs = [log for _, _, log in sims]
            polls_before, cpu_before = polls_seen(logs), procstat.run_ns(exporter.pid)
            time.sleep(seconds)
            polls_after, cpu_after = polls_seen(logs), procstat.run_ns(exporter.pid)
            rss = procstat.resident_kib(exporter.pid)
            text = scrape(port)
            up = len(re.findall(r'^corvalink_up\{[^}]*\} 1$', text, re.M))
            if up != routers:
                raise RuntimeError(f"only {up} of {routers} routers were up at the end")
        finally:
            procstat.end(exporter)
            for sim, _, _ in sims:
                sim.stdin.close()
                sim.wait(timeout=10)
        polls = polls_after - polls_before
        return {"routers": routers, "polls": polls, "expected": routers * seconds / interval,
                "cpu_per_poll_us": (cpu_after - cpu_before) / 1000 / polls, "rss_kib": rss}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", type=pathlib.Path)
    parser.add_argument("--routers", type=int, default=50)
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--interval", type=int, default=1)
    parser.add_argument("--warmup", type=float, default=5)
    options = parser.parse_args()

    one = run(options.build, 1, options.seconds, options.interval, options.warmup)
    many = run(options.build, options.routers, options.seconds, options.interval, options.warmup)
    ratio = many["cpu_per_poll_us"] / one["cpu_per_poll_us"]
    per_router = many["rss_kib"] / options.routers
    growth = (many["rss_kib"] - one["rss_kib"]) / (options.routers - 1)
    print(f"corvalink-exporter, {options.seconds:g} s at {options.interval} s per poll")
    for result in (one, many):
        print(f"  {result['routers']:3d} router(s): {result['polls']} polls "
              f"(schedule {result['expected']:g}), "
              f"CPU {result['cpu_per_poll_us']:.0f} us per poll, RSS {result['rss_kib']} KiB")
    print(f"  CPU per poll, {options.routers} routers / 1 router: {ratio:.2f} "
          f"(target <= {CPU_RATIO_TARGET})")
    print(f"  RSS per router: {per_router:.0f} KiB; growth per added router {growth:.0f} KiB "
          f"(target < {MEMORY_TARGET_KIB} KiB)")
    met = ratio <= CPU_RATIO_TARGET and growth < MEMORY_TARGET_KIB
    print("  targets met" if met else "  TARGET MISSED")
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
