#!/usr/bin/env python3
"""corvalink-exporter with many live routers: every router polled on time, /metrics fast and
resident memory small.

    bench/exporter_many.py BUILD [--routers 10000] [--per-simulator 250] [--interval 10]
                                 [--seconds 60] [--scrapes 10]

BUILD is a release build. Simulators on loopback serve --per-simulator routers each
(--max-sessions, a thread per connection); the exporter polls them all every --interval
seconds. Once every router is up it measures --seconds of steady polling: each router's polls
(corvalink_last_poll_timestamp_seconds, which must be younger than the interval plus a second
at every scrape and must have moved between the first scrape and the last), the time of each
plain GET /metrics, the exporter's CPU per poll, threads and resident memory. Each router takes
one descriptor of the exporter, which raises its soft limit to the hard one by itself.
Targets: every router on time, /metrics under 100 ms, resident memory under 256 MiB.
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
import exporter_peer
import procstat

SCRAPE_TARGET_MS, MEMORY_TARGET_MIB = 100.0, 256.0
LATE_SLACK_SECONDS = 1.0


def scrape(port):
    started = time.monotonic()
    with urllib.request.urlopen(f"http://127.0.0.1:{port}/metrics", timeout=30) as answer:
        text = answer.read().decode()
    return text, (time.monotonic() - started) * 1000


def last_polls(text):
    return {m.group(1): float(m.group(2)) for m in re.finditer(
        r'^corvalink_last_poll_timestamp_seconds\{router="([^"]+)"[^}]*\} (\S+)$', text, re.M)}


def up_count(text):
    return len(re.findall(r"^corvalink_up\{[^}]*\} 1$", text, re.M))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", type=pathlib.Path)
    parser.add_argument("--routers", type=int, default=10000)
    parser.add_argument("--per-simulator", type=int, default=250)
    parser.add_argument("--interval", type=int, default=10)
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--scrapes", type=int, default=10)
    options = parser.parse_args()
    build = options.build.resolve()
    with tempfile.TemporaryDirectory(prefix="corvalink-exporter-many-") as name:
        folder = pathlib.Path(name)
        count = math.ceil(options.routers / options.per_simulator)
        sims = [exporter_load.start_simulator(build, folder, i, options.per_simulator)
                for i in range(count)]
        ports = [sims[i % count][1] for i in range(options.routers)]
        logs = [log for _, _, log in sims]
        config = exporter_load.write_config(folder, ports, options.interval)
        errors = open(folder / "exporter.err", "w+")
        program = subprocess.Popen(
            [str(build / "tools/exporter/corvalink-exporter"), "--config", str(config),
             "--listen", "127.0.0.1:0"], stderr=errors, stdout=subprocess.DEVNULL)
        try:
            port = exporter_peer.wait_for_port(errors, r"listening on http://127\.0\.0\.1:(\d+)/")
            started = time.monotonic()
            deadline = started + 600
            up = 0
            while time.monotonic() < deadline:
                up = up_count(scrape(port)[0])
                if up == options.routers:
                    break
                time.sleep(2)
            all_up_s = time.monotonic() - started
            if up < options.routers:
                raise RuntimeError(f"only {up} of {options.routers} routers came up")
            time.sleep(options.interval)
            polls_before, cpu_before = exporter_load.polls_seen(logs), procstat.run_ns(program.pid)
            first = None
            late = 0
            worst_age = 0.0
            times = []
            for i in range(options.scrapes):
                time.sleep(options.seconds / options.scrapes)
                text, ms = scrape(port)
                now = time.time()
                times.append(ms)
                polls = last_polls(text)
                if first is None:
                    first = polls
                ages = [now - stamp for stamp in polls.values()]
                worst_age = max(worst_age, max(ages))
                late += sum(1 for age in ages if age > options.interval + LATE_SLACK_SECONDS)
            polls_after, cpu_after = exporter_load.polls_seen(logs), procstat.run_ns(program.pid)
            moved = sum(1 for router, stamp in polls.items() if stamp > first.get(router, stamp))
            rss_mib = procstat.resident_kib(program.pid) / 1024
            threads = len(procstat.threads(program.pid))
        finally:
            procstat.end(program)
            for sim, _, _ in sims:
                sim.stdin.close()
            for sim, _, _ in sims:
                sim.wait(timeout=60)
    polls = polls_after - polls_before
    expected = options.routers * options.seconds / options.interval
    times.sort()
    print(f"corvalink-exporter with {options.routers} routers ({count} simulators), "
          f"every {options.interval} s, {options.seconds:g} s measured")
    print(f"  all up after {all_up_s:.0f} s; {polls} polls ({polls / expected * 100:.1f} % of "
          f"{expected:.0f} due); {moved} of {options.routers} routers polled between the first "
          f"and the last scrape; {late} late readings in {options.scrapes} scrapes (oldest "
          f"{worst_age:.1f} s)")
    print(f"  /metrics median {times[len(times) // 2]:.0f} ms, slowest {times[-1]:.0f} ms "
          f"(target < {SCRAPE_TARGET_MS:g}); resident {rss_mib:.1f} MiB (target < "
          f"{MEMORY_TARGET_MIB:g}); {threads} threads; "
          f"{(cpu_after - cpu_before) / 1000 / max(polls, 1):.0f} us CPU per poll")
    met = (late == 0 and moved == options.routers and times[-1] < SCRAPE_TARGET_MS and
           rss_mib < MEMORY_TARGET_MIB)
    print("  targets met" if met else "  TARGET MISSED")
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
