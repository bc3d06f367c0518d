#!/usr/bin/env python3
"""Runs Corvalink's benchmarks and long checks from a release build and prints a short table.

    bench/measure.py BUILD [--polls N] [--cpu-rounds N] [--soak-polls N] [--kill-lanes N] [--kill-rounds N]
                           [--valgrind-polls N] [--settle SECONDS] [--thread-seconds SECONDS]
                           [--idle-seconds SECONDS]
                           [--fuzz BUILD --fuzz-seconds N]

Figures:
  - Google Benchmark: the telnet scan, the reading texts and each driver's poll, no network;
  - CPU time (user + sys) per poll, wall time per poll and time to the first readings of the
    session core (bench_session, the product's own waits) against the Python scraper of
    bench/peer/ and a client that makes the same socket calls and nothing else (bench_floor):
    the kernel's share; against the simulator, the simulator answering in pieces 20 ms apart
    and the simulator with 256 KiB answers (bench/peer/pieces.py in front of it);
  - CPU per poll of the session core with the UPnP IGD model against the same five HTTP
    requests alone (bench_upnp_floor), both against bench/peer/gateway.py;
  - resident memory of the desktop program against an empty Qt dialog with a tray icon,
    both running at once on the same display;
  - the desktop program's CPU per poll, thread by thread, polling every second, from after its
    splash and first readings, beside the floor client polling at the same cadence and back to
    back;
  - the desktop program's context switches per second, thread by thread, polling every 10 s,
    beside the empty Qt dialog's;
  - the soak's long form, valgrind over a short soak, the kill test's long form;
  - optionally each fuzz target for a while (a clang build with -DCORVALINK_BUILD_FUZZ=ON).
Every step that cannot run (a program missing from the build) is reported and skipped.
"""
import argparse
import contextlib
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import time

import procstat

TOP = pathlib.Path(__file__).resolve().parent.parent
MODEL, USER, PASSWORD = "SAR703", "admin", "secret"
MEMORY_TARGET = 1.25

rows = []      # (what, figure)
failures = []  # what went wrong


def row(what, figure):
    rows.append((what, figure))
    print(f"  {what}: {figure}", flush=True)


def fail(what):
    failures.append(what)
    print(f"  FAILED: {what}", flush=True)


class Simulator:
    def __init__(self, build, *options):
        self.process = subprocess.Popen(
            [str(build / "tools/routersim/corvalink-routersim"), "--model", MODEL, "--password",
             PASSWORD, "--port", "0", *options],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.port = int(self.process.stdout.readline().split()[1])

    def close(self):
        self.process.communicate("quit\n", timeout=10)


def run_client(command):
    """Runs a client to its end: (user, sys, wall) seconds and its time to the first readings in
    seconds, or None on failure."""
    began = time.monotonic()
    child = subprocess.Popen(command, stdout=subprocess.PIPE, text=True)
    output = child.stdout.read()
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.monotonic() - began
    if os.waitstatus_to_exitcode(status) != 0:
        return None
    first = re.search(r"first-readings-us (\d+)", output)
    return usage.ru_utime, usage.ru_stime, wall, int(first.group(1)) / 1e6 if first else float("nan")


def google_benchmarks(build):
    for name in ("bench_core", "bench_drivers", "bench_samples", "bench_graph"):
        program = build / "bench" / name
        if not program.exists():
            fail(f"{name} is not built")
            continue
        result = subprocess.run([str(program), "--benchmark_format=json", "--benchmark_min_time=0.2"],
                                capture_output=True, text=True)
        if result.returncode != 0:
            fail(f"{name} ended with {result.returncode}")
            continue
        for benchmark in json.loads(result.stdout)["benchmarks"]:
            row(f"{name} {benchmark['name']}",
                f"{benchmark['cpu_time']:.0f} {benchmark['time_unit']} CPU")


class Pieces:
    """bench/peer/pieces.py in front of a simulator: answers in two pieces `piece_ms` apart,
    with `pad_bytes` of filler in front of each answer to a poll command."""

    def __init__(self, router, piece_ms, pad_bytes):
        self.process = subprocess.Popen(
            [sys.executable, str(TOP / "bench/peer/pieces.py"), "--router-port", str(router.port),
             "--piece-ms", str(piece_ms), "--pad-bytes", str(pad_bytes)],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.port = int(self.process.stdout.readline().split()[1])

    def close(self):
        self.process.communicate("", timeout=10)


def cpu_per_poll(build, polls, rounds):
    """CPU, wall time per poll and time to the first readings of the session core (with the
    product's own waits), the Python scraper and the floor client, each run `rounds` times in
    turn against three routers: the simulator, the simulator answering in pieces 20 ms apart,
    and the simulator with 256 KiB in front of every answer to a poll. The median run of each
    counts, as the kernel's share of a poll varies from run to run with what else the machine
    does."""
    session, floor = build / "bench" / "bench_session", build / "bench" / "bench_floor"
    if not session.exists() or not floor.exists():
        return fail("bench_session or bench_floor is not built")
    address = ["--password", PASSWORD]
    clients = {
        "Corvalink session core": [str(session), "--model", MODEL, *address],
        "Python scraper": [sys.executable, str(TOP / "bench/peer/scraper.py"), *address],
        "floor (socket calls alone)": [str(floor), *address],
    }
    routers = [("simulator", polls, None), ("answers in pieces 20 ms apart", max(polls // 20, 20), (20, 0)),
               ("answers of 256 KiB", max(polls // 10, 20), (0, 256 * 1024))]
    # Without telnet offers: the floor client answers none, and the router would wait a second
    # for its answers before the first prompt.
    simulator = Simulator(build, "--telnet-offers", "none")
    try:
        for name, count, proxy in routers:
            front = Pieces(simulator, *proxy) if proxy else simulator
            try:
                runs = {who: [] for who in clients}
                for _ in range(rounds):
                    for who, command in clients.items():
                        runs[who].append(run_client([*command, "--polls", str(count), "--port",
                                                     str(front.port)]))
            finally:
                if proxy:
                    front.close()
            if any(run is None for times in runs.values() for run in times):
                fail(f"a poll run failed against the {name}")
                continue
            report_router(name, count, rounds, runs)
    finally:
        simulator.close()


def report_router(name, polls, rounds, runs):
    median = {who: sorted(times, key=lambda t: t[0] + t[1])[len(times) // 2]
              for who, times in runs.items()}
    for who, (user, system, wall, first) in median.items():
        row(f"{name}, {polls} polls, median of {rounds}: {who}",
            f"CPU {1e6 * (user + system) / polls:.0f} us per poll (user {1e6 * user / polls:.0f} + "
            f"sys {1e6 * system / polls:.0f}), wall {1e3 * wall / polls:.2f} ms per poll, "
            f"first readings {1e3 * first:.1f} ms")
    ours, theirs, least = (median[who] for who in median)
    cpu = lambda run: run[0] + run[1]
    ratio = cpu(ours) / cpu(least)
    target = 2.0 if "256 KiB" in name else 1.5
    row(f"{name}: Corvalink / floor CPU",
        f"{ratio:.2f}x (target {target}x: {'met' if ratio <= target else 'NOT met'})")
    wall_over = 1e3 * (ours[2] - least[2]) / polls
    row(f"{name}: Corvalink - floor wall per poll",
        f"{wall_over:+.2f} ms (target +5 ms: {'met' if wall_over <= 5 else 'NOT met'})")
    first_over = 1e3 * (ours[3] - least[3])
    row(f"{name}: Corvalink - floor to the first readings",
        f"{first_over:+.1f} ms (target +20 ms: {'met' if first_over <= 20 else 'NOT met'})")
    python = cpu(theirs) / cpu(ours)
    row(f"{name}: Python / Corvalink CPU",
        f"{python:.1f}x (target 5x: {'met' if python >= 5 else 'NOT met'}); "
        f"Python / floor {cpu(theirs) / cpu(least):.1f}x")


class Gateway:
    """bench/peer/gateway.py: a UPnP IGD gateway on loopback."""

    def __init__(self):
        self.process = subprocess.Popen([sys.executable, str(TOP / "bench/peer/gateway.py")],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.port = int(self.process.stdout.readline().split()[1])

    def close(self):
        self.process.communicate("", timeout=10)


def upnp_cpu_per_poll(build, polls, rounds):
    """CPU per poll of the session core with the UPnP IGD model against a client that makes the
    same five HTTP requests per poll and nothing else (bench_upnp_floor), both against
    bench/peer/gateway.py; the median of `rounds` runs each."""
    session, floor = build / "bench" / "bench_session", build / "bench" / "bench_upnp_floor"
    if not session.exists() or not floor.exists():
        return fail("bench_session or bench_upnp_floor is not built")
    gateway = Gateway()
    try:
        url = f"http://127.0.0.1:{gateway.port}/rootDesc.xml"
        clients = {
            "Corvalink session core, UPnP IGD": [str(session), "--model", "Any router (UPnP IGD)",
                                                 "--address", url],
            "floor (the same HTTP requests alone)": [str(floor), "--port", str(gateway.port)],
        }
        runs = {who: [] for who in clients}
        for _ in range(rounds):
            for who, command in clients.items():
                runs[who].append(run_client([*command, "--polls", str(polls)]))
    finally:
        gateway.close()
    if any(run is None for times in runs.values() for run in times):
        return fail("a UPnP poll run failed")
    median = {who: sorted(times, key=lambda t: t[0] + t[1])[len(times) // 2]
              for who, times in runs.items()}
    for who, (user, system, wall, _) in median.items():
        row(f"UPnP gateway, {polls} polls, median of {rounds}: {who}",
            f"CPU {1e6 * (user + system) / polls:.0f} us per poll (user {1e6 * user / polls:.0f} + "
            f"sys {1e6 * system / polls:.0f}), wall {1e3 * wall / polls:.2f} ms per poll")
    ours, least = (median[who] for who in median)
    ratio = (ours[0] + ours[1]) / (least[0] + least[1])
    row("UPnP gateway: Corvalink / floor CPU",
        f"{ratio:.2f}x (target 1.5x: {'met' if ratio <= 1.5 else 'NOT met'})")


@contextlib.contextmanager
def monitor_folder(build, router, interval):
    """A folder of ours holding a copy of the desktop program, which keeps its settings beside
    itself, with settings that point it at `router` and poll every `interval` seconds; yields the
    folder and the environment to run the copy in, and removes the folder afterwards."""
    folder = pathlib.Path(tempfile.mkdtemp(prefix="corvalink-bench-"))
    try:
        shutil.copy2(build / "ui/program/corvalink", folder / "corvalink")
        subprocess.run([str(build / "tools/demosettings/corvalink-demo-settings"), str(folder), MODEL,
                        f"127.0.0.1:{router.port}", USER, PASSWORD, str(interval)], check=True,
                       stdout=subprocess.DEVNULL)
        yield folder, dict(os.environ, XDG_CONFIG_HOME=str(folder / "config"), HOME=str(folder))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def memory_against_qt(build, settle, rounds=3):
    """Resident memory of the desktop program beside the empty Qt dialog's, both started
    together and read after `settle` seconds; the median ratio of `rounds` runs side by side."""
    program = build / "ui/program/corvalink"
    baseline = build / "bench/bench_qt_baseline"
    writer = build / "tools/demosettings/corvalink-demo-settings"
    if not (program.exists() and baseline.exists() and writer.exists()):
        return fail("the desktop program, bench_qt_baseline or corvalink-demo-settings is not built")
    runs = []
    for _ in range(rounds):
        router = Simulator(build)
        try:
            with monitor_folder(build, router, 10) as (folder, environment):
                ours = subprocess.Popen([str(folder / "corvalink")], env=environment,
                                        stderr=subprocess.DEVNULL)
                theirs = subprocess.Popen([str(baseline)], env=environment,
                                          stderr=subprocess.DEVNULL)
                time.sleep(settle)
                ours_kib = procstat.resident_kib(ours.pid)
                theirs_kib = procstat.resident_kib(theirs.pid)
                procstat.end(ours, theirs)
        finally:
            router.close()
        if not ours_kib or not theirs_kib:
            return fail("a program ended before its memory was read")
        runs.append((ours_kib / theirs_kib, ours_kib, theirs_kib))
    ratio, ours_kib, theirs_kib = sorted(runs)[len(runs) // 2]
    platform = os.environ.get("QT_QPA_PLATFORM") or "X display " + os.environ.get("DISPLAY", "?")
    row(f"resident memory after {settle} s ({platform}), median of {rounds}: Corvalink",
        f"{ours_kib / 1024:.1f} MiB")
    row("resident memory: empty Qt dialog with a tray icon", f"{theirs_kib / 1024:.1f} MiB")
    row("resident memory: Corvalink / Qt",
        f"{ratio:.2f}x (target {MEMORY_TARGET:.2f}x: {'met' if ratio <= MEMORY_TARGET else 'NOT met'}); "
        f"runs {', '.join(f'{run[0]:.2f}x' for run in runs)}")


def samples_taken(folder):
    """The polls the program has recorded: the data lines of its samples files, one a poll."""
    return sum(max(0, len(path.read_bytes().splitlines()) - 1)
               for path in folder.glob("Samples-*.csv"))


def threads_round(build, seconds):
    """One round of the threads step: the program's per-thread CPU over `seconds` polls at 1 s
    beside the floor client at the same cadence, then the floor back to back. Returns
    (polls, [(label, ns)], paced us, back-to-back us), or a reason string when it failed."""
    program = build / "ui/program/corvalink"
    writer = build / "tools/demosettings/corvalink-demo-settings"
    floor = build / "bench" / "bench_floor"
    if not (program.exists() and writer.exists() and floor.exists()):
        return "the desktop program, corvalink-demo-settings or bench_floor is not built"
    router = Simulator(build, "--telnet-offers", "none")
    # The floor client's router is a simulator of its own: the two clients' polls, each once a
    # second, would otherwise meet in one simulator at whatever phase they started in.
    floor_router = Simulator(build, "--telnet-offers", "none")
    try:
        with monitor_folder(build, router, 1) as (folder, environment):
            ours = subprocess.Popen([str(folder / "corvalink")], env=environment,
                                    stderr=subprocess.DEVNULL)
            # The splash, the connection, the first readings and their first painting are not
            # what a poll costs: two samples after the first one, the window is up and polling.
            procstat.wait_until(lambda: samples_taken(folder) >= 3, 30, "the program's first polls")
            before, began_polls = procstat.threads(ours.pid), samples_taken(folder)
            paced = subprocess.Popen([str(floor), "--password", PASSWORD, "--polls", str(seconds),
                                      "--interval-ms", "1000", "--port", str(floor_router.port)],
                                     stdout=subprocess.DEVNULL)
            time.sleep(seconds)
            after, polls = procstat.threads(ours.pid), samples_taken(folder) - began_polls
            procstat.end(ours)
            _, status, paced_usage = os.wait4(paced.pid, 0)
            back_to_back = run_client([str(floor), "--password", PASSWORD, "--polls", "1000",
                                       "--port", str(router.port)])
    finally:
        router.close()
        floor_router.close()
    if back_to_back is None or os.waitstatus_to_exitcode(status) != 0:
        return "a floor client failed"
    if polls <= 0:
        return "the program recorded no poll while it was measured"
    spent = []
    for tid, thread in sorted(after.items()):
        label = f"thread {tid - ours.pid} {thread.name}" + (" (main)" if tid == ours.pid else "")
        spent.append((label, thread.run_ns - (before[tid].run_ns if tid in before else 0)))
    paced_us = 1e6 * (paced_usage.ru_utime + paced_usage.ru_stime) / seconds
    back_us = 1e6 * (back_to_back[0] + back_to_back[1]) / 1000
    return polls, spent, paced_us, back_us


def threads_per_poll(build, seconds, rounds=3):
    """The desktop program polling the simulator every second: CPU per poll of each of its
    threads (from /proc/PID/task/*/stat) and of the whole program, beside two floor clients:
    one at the program's own cadence, at the same time on a simulator of its own (the kernel's
    wake-ups between polls are part of any client's cost there), then one polling back to back. The program is measured from
    after its splash and first readings, and its polls are counted from its samples log. Each
    round is printed; the round of the median ratio is the step's figure."""
    results = []
    for number in range(1, rounds + 1):
        result = threads_round(build, seconds)
        if isinstance(result, str):
            return fail(result)
        polls, spent, paced_us, back_us = result
        ours_us = sum(ns for _, ns in spent) / 1e3 / polls
        results.append((ours_us / paced_us, ours_us, paced_us, back_us, polls, spent))
        print(f"  round {number}: {ours_us:.0f} us against {paced_us:.0f} us at the same cadence: "
              f"{ours_us / paced_us:.2f}x", flush=True)
    ratio, ours_us, paced_us, back_us, polls, spent = sorted(results)[len(results) // 2]
    for label, ns in spent:
        row(f"whole program, {polls} polls at 1 s: {label}", f"{ns / 1e3 / polls:.0f} us per poll")
    row("floor client polling back to back", f"{back_us:.0f} us per poll")
    row("floor client polling once a second", f"{paced_us:.0f} us per poll")
    row(f"whole program / floor at the same cadence (median of {rounds})",
        f"{ours_us:.0f} us against {paced_us:.0f} us: {ratio:.2f}x "
        f"(target 3x: {'met' if ratio <= 3 else 'NOT met'}); against back to back "
        f"{ours_us / back_us:.1f}x; rounds {', '.join(f'{r[0]:.2f}x' for r in results)}")


def idle_wakeups(build, seconds):
    """The desktop program polling every 10 s and the empty Qt dialog with a tray icon, side by
    side: context switches per second of each. Both are sampled every quarter second; a sample in
    which the session thread woke, and the second after it (the window shows the reading), is
    the poll's; the rest is what the program does between polls, against the empty dialog's."""
    program = build / "ui/program/corvalink"
    baseline = build / "bench/bench_qt_baseline"
    writer = build / "tools/demosettings/corvalink-demo-settings"
    if not (program.exists() and baseline.exists() and writer.exists()):
        return fail("the desktop program, bench_qt_baseline or corvalink-demo-settings is not built")
    router = Simulator(build, "--telnet-offers", "none")
    sample, poll_tail = 0.25, 1.0
    try:
        with monitor_folder(build, router, 10) as (folder, environment):
            ours = subprocess.Popen([str(folder / "corvalink")], env=environment,
                                    stderr=subprocess.DEVNULL)
            theirs = subprocess.Popen([str(baseline)], env=environment, stderr=subprocess.DEVNULL)
            time.sleep(5)  # started, connected, first readings shown
            main_name = procstat.threads(ours.pid)[ours.pid].name

            def session_switches():
                return sum(thread.switches for tid, thread in procstat.threads(ours.pid).items()
                           if tid != ours.pid and thread.name == main_name)

            ours_all, theirs_all, between, polls = 0, 0, 0, 0
            last_poll = -1e9
            previous = (procstat.switches(ours.pid), session_switches(), procstat.switches(theirs.pid))
            began = time.monotonic()
            while time.monotonic() - began < seconds:
                time.sleep(sample)
                now = (procstat.switches(ours.pid), session_switches(), procstat.switches(theirs.pid))
                ours_step, theirs_step = now[0] - previous[0], now[2] - previous[2]
                if now[1] != previous[1]:
                    if time.monotonic() - last_poll > poll_tail:
                        polls += 1
                    last_poll = time.monotonic()
                if time.monotonic() - last_poll > poll_tail:
                    between += ours_step
                ours_all += ours_step
                theirs_all += theirs_step
                previous = now
            span = time.monotonic() - began
            procstat.end(ours, theirs)
    finally:
        router.close()
    theirs_rate = theirs_all / span
    row(f"idle, {span:.0f} s at 10 s polls: Corvalink, all", f"{ours_all / span:.2f} switches/s "
        f"({polls} polls, {(ours_all - between) / max(polls, 1):.1f} switches per poll)")
    row(f"idle, {span:.0f} s: empty Qt dialog with a tray icon", f"{theirs_rate:.2f} switches/s")
    excess = between / span - theirs_rate
    row("idle: Corvalink between polls - empty Qt dialog",
        f"{between / span:.2f} - {theirs_rate:.2f} = {excess:+.2f} switches/s "
        f"(target +0.5: {'met' if excess <= 0.5 else 'NOT met'})")


def run_test(program, arguments, pattern, what):
    """Runs a test program; the lines of its output that match `pattern`."""
    if not program.exists():
        fail(f"{program.name} is not built")
        return None
    result = subprocess.run([str(program), *arguments], capture_output=True, text=True)
    lines = [line for line in result.stdout.splitlines() if re.match(pattern, line)]
    if result.returncode != 0:
        fail(f"{what} failed:\n" + result.stdout[-3000:])
    return lines


def soak(build, polls):
    lines = run_test(build / "tests/stress/test_soak", [f"--polls={polls}"], r"soak:", "the soak")
    for line in lines or []:
        row(f"soak, {polls} polls", line[len("soak: "):])


def valgrind(build, polls):
    if shutil.which("valgrind") is None:
        return fail("valgrind is not installed")
    program = build / "tests/stress/test_soak"
    result = subprocess.run(["valgrind", "--leak-check=full", "--errors-for-leak-kinds=definite,indirect",
                             "--error-exitcode=9", str(program), f"--polls={polls}",
                             "--no-memory-check"], capture_output=True, text=True)
    lost = re.findall(r"(definitely|indirectly) lost: ([\d,]+) bytes", result.stderr)
    usage = re.search(r"total heap usage: ([\d,]+) allocs, ([\d,]+) frees", result.stderr)
    summary = ", ".join(f"{kind} lost {count} bytes" for kind, count in lost)
    if not summary and "no leaks are possible" in result.stderr and usage:
        summary = f"no leaks possible: {usage.group(1)} allocations, {usage.group(2)} frees"
    errors = re.search(r"ERROR SUMMARY: (\d+) errors", result.stderr)
    row(f"valgrind over a soak of {polls} polls",
        f"{summary}; {errors.group(1) if errors else '?'} errors")
    if result.returncode != 0:
        fail(f"valgrind reported errors or leaks, or the soak failed (exit {result.returncode}):\n"
             + result.stdout[-2000:])


def kill(build, lanes, rounds):
    lines = run_test(build / "tests/stress/test_kill", [f"--lanes={lanes}", f"--rounds={rounds}"],
                     r"kill:", "the kill test")
    for line in lines or []:
        row("kill test", line[len("kill: "):].strip())


def fuzz(build, seconds):
    targets = sorted(p.name for p in (TOP / "fuzz/corpus").iterdir() if p.is_dir())
    scratch = pathlib.Path(tempfile.mkdtemp(prefix="corvalink-fuzz-"))
    running = {}
    try:
        for target in targets:
            program = build / "fuzz" / f"fuzz_{target}"
            if not program.exists():
                fail(f"fuzz_{target} is not built")
                continue
            (scratch / target).mkdir()
            log = open(scratch / f"{target}.log", "w")
            running[target] = (subprocess.Popen(
                [str(program), f"-max_total_time={seconds}", "-max_len=4096", "-print_final_stats=1",
                 f"-artifact_prefix={scratch}/{target}-", str(scratch / target),
                 str(TOP / "fuzz/corpus" / target)], stdout=log, stderr=log), log)
        total = 0
        for target, (child, log) in running.items():
            child.wait()
            log.close()
            text = (scratch / f"{target}.log").read_text(errors="replace")
            runs = re.search(r"stat::number_of_executed_units: (\d+)", text)
            cov = re.findall(r"cov: (\d+) ft: (\d+)", text)
            count = int(runs.group(1)) if runs else 0
            total += count
            row(f"fuzz_{target}, {seconds} s", f"{count} runs, coverage {cov[-1][0] if cov else '?'}"
                f"{'' if child.returncode == 0 else ', FAILED: see ' + str(scratch)}")
            if child.returncode != 0:
                fail(f"fuzz_{target} found a failure (kept in {scratch})")
        row("fuzzing in total", f"{total} runs")
    finally:
        if not failures:
            shutil.rmtree(scratch, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", type=pathlib.Path)
    parser.add_argument("--polls", type=int, default=2000)
    parser.add_argument("--cpu-rounds", type=int, default=3)
    parser.add_argument("--soak-polls", type=int, default=10000)
    parser.add_argument("--valgrind-polls", type=int, default=300)
    parser.add_argument("--kill-lanes", type=int, default=8)
    parser.add_argument("--kill-rounds", type=int, default=8)
    parser.add_argument("--settle", type=int, default=10)
    parser.add_argument("--thread-seconds", type=int, default=60)
    parser.add_argument("--thread-rounds", type=int, default=3)
    parser.add_argument("--idle-seconds", type=int, default=60)
    parser.add_argument("--fuzz", type=pathlib.Path)
    parser.add_argument("--fuzz-seconds", type=int, default=600)
    parser.add_argument("--only",
                        help="comma-separated steps: gbench,cpu,memory,threads,idle,soak,valgrind,kill,fuzz")
    args = parser.parse_args()
    build = args.build.resolve()

    steps = {
        "gbench": lambda: google_benchmarks(build),
        "cpu": lambda: cpu_per_poll(build, args.polls, args.cpu_rounds),
        "upnp": lambda: upnp_cpu_per_poll(build, max(args.polls // 4, 100), args.cpu_rounds),
        "memory": lambda: memory_against_qt(build, args.settle),
        "threads": lambda: threads_per_poll(build, args.thread_seconds, args.thread_rounds),
        "idle": lambda: idle_wakeups(build, args.idle_seconds),
        "soak": lambda: soak(build, args.soak_polls),
        "valgrind": lambda: valgrind(build, args.valgrind_polls),
        "kill": lambda: kill(build, args.kill_lanes, args.kill_rounds),
        "fuzz": lambda: fuzz(args.fuzz.resolve(), args.fuzz_seconds) if args.fuzz else None,
    }
    chosen = args.only.split(",") if args.only else list(steps)
    for name in chosen:
        print(f"== {name}", flush=True)
        steps[name]()

    width = max((len(what) for what, _ in rows), default=0)
    print("\n" + "what".ljust(width) + "  figure")
    print("-" * width + "  " + "-" * 40)
    for what, figure in rows:
        print(what.ljust(width) + "  " + figure)
    if failures:
        print(f"\n{len(failures)} step(s) failed:", *failures, sep="\n  ")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
