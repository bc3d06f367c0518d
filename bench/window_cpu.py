#!/usr/bin/env python3
"""CPU per poll of the desktop program's window thread against its session thread.

    bench/window_cpu.py BUILD [--polls N] [--rounds N] [--labels N] [--no-tray] [--frozen]
                              [--in-tray] [--strace] [--against OTHER_BUILD]

Runs the built monitor on a virtual X display (Xvfb, openbox and, unless --no-tray, the trayer
notification area, so that the tray icon is really set) against the router simulator at the
shortest poll interval (1 s), and reads each thread's run time from /proc/PID/task/*/schedstat
(nanoseconds; utime + stime of /proc/PID/task/*/stat in clock ticks beside it) over N polls,
counted in the simulator's log. The window thread is the main thread; the session thread is the
program's other unnamed thread (Qt names its own). Also prints the context switches per poll of
each thread and, with --strace, the /etc/localtime look-ups per poll by thread. With --frozen the
router's figures stand still, so every reading is the same: what a poll costs the window when
nothing on it changes. With --in-tray the program starts as at log-on (/AutoLoad), hidden in the
tray, as it spends most of its day.

With --against, each round runs OTHER_BUILD's program beside BUILD's, at the same time on a
desktop of its own, and the end prints BUILD's window thread against OTHER_BUILD's (the median
of each): how a change moves the window's cost, side by side on the same machine load.

Each round then runs the Qt yardstick (bench_qt_baseline) on the same display for as many
seconds: a bare Qt Widgets dialog with a tray icon whose --labels labels (5 unless told: about
what a poll of this router changes on the window) all take new texts once a second. Its main
thread's CPU per second is the least Qt Widgets spends showing that many new figures.
"""
import argparse
import os
import pathlib
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

import procstat

MODEL, USER, PASSWORD = "SAR703", "admin", "secret"
POLL_COMMAND = '"chips cpu"'  # the last command of each poll of this model
INTERVAL_SECONDS = "1"
START_SECONDS = 20
YARDSTICK_SETTLE_SECONDS = 3
TICKS = os.sysconf("SC_CLK_TCK")


class Desktop:
    """Xvfb, a window manager and (optionally) a notification area; each process is ours."""

    def __init__(self, folder, tray):
        self.children = []
        display_file = folder / "display"
        with open(display_file, "w") as out:
            self.start(["Xvfb", "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten",
                        "tcp"], stdout=out)
        procstat.wait_until(lambda: display_file.read_text().strip(), 15, "Xvfb start")
        self.display = ":" + display_file.read_text().split()[0]
        environment = dict(os.environ, DISPLAY=self.display)
        environment.pop("QT_QPA_PLATFORM", None)
        environment.pop("WAYLAND_DISPLAY", None)
        self.environment = environment
        self.start(["openbox", "--sm-disable"], env=environment)
        if tray:
            self.start(["trayer", "--edge", "bottom", "--align", "right", "--widthtype",
                        "request", "--height", "24"], env=environment)
        time.sleep(1.0)

    def start(self, command, **options):
        options.setdefault("stdout", subprocess.DEVNULL)
        self.children.append(subprocess.Popen(command, stderr=subprocess.DEVNULL, **options))
        return self.children[-1]

    def close(self):
        procstat.end(*reversed(self.children), seconds=10)


def polls_done(log):
    try:
        return log.read_text().count(POLL_COMMAND)
    except FileNotFoundError:
        return 0


def localtime_lookups(pid, log, polls, folder):
    """/etc/localtime look-ups per poll by thread, from strace over `polls` polls."""
    trace = folder / "strace.txt"
    start = polls_done(log)
    tracer = subprocess.Popen(["strace", "-f", "-p", str(pid), "-o", str(trace), "-e",
                               "trace=stat,newfstatat,statx,openat"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(0.5)
    start = polls_done(log)
    procstat.wait_until(lambda: polls_done(log) >= start + polls, polls * 3 + 10, "the traced polls")
    tracer.send_signal(signal.SIGINT)
    tracer.wait(10)
    counts = {}
    for line in trace.read_text().splitlines():
        if "/etc/localtime" in line:
            tid = int(line.split()[0])
            counts[tid] = counts.get(tid, 0) + 1
    return counts


def yardstick_cpu_us(build, environment, labels, seconds):
    """Main-thread CPU per second of the Qt yardstick with `labels` changing labels."""
    yardstick = subprocess.Popen([str(build / "bench/bench_qt_baseline"), "0", str(labels)],
                                 env=environment, stderr=subprocess.DEVNULL)
    try:
        time.sleep(YARDSTICK_SETTLE_SECONDS)
        before = procstat.threads(yardstick.pid)[yardstick.pid].run_ns
        time.sleep(seconds)
        after = procstat.threads(yardstick.pid)[yardstick.pid].run_ns
        return (after - before) / 1e3 / seconds
    finally:
        procstat.end(yardstick)


def one_round(build, polls, tray, trace, frozen, labels, in_tray):
    folder = pathlib.Path(tempfile.mkdtemp(prefix="corvalink-window-cpu-"))
    desktop = simulator = program = None
    try:
        desktop = Desktop(folder, tray)
        log = folder / "simulator.log"
        simulator = subprocess.Popen(
            [str(build / "tools/routersim/corvalink-routersim"), "--model", MODEL, "--password",
             PASSWORD, "--port", "0", "--log", str(log), *(["--frozen"] if frozen else [])],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        port = int(simulator.stdout.readline().split()[1])
        (folder / "program").mkdir()
        shutil.copy2(build / "ui/program/corvalink", folder / "program/corvalink")
        subprocess.run([str(build / "tools/demosettings/corvalink-demo-settings"),
                        str(folder / "program"), MODEL, f"127.0.0.1:{port}", USER, PASSWORD,
                        INTERVAL_SECONDS], check=True, stdout=subprocess.DEVNULL)
        runtime = folder / "runtime"
        runtime.mkdir(mode=0o700)
        environment = dict(desktop.environment, XDG_RUNTIME_DIR=str(runtime),
                           XDG_CONFIG_HOME=str(folder / "config"), HOME=str(folder))
        arguments = ["/AutoLoad"] if in_tray else []
        program = subprocess.Popen([str(folder / "program/corvalink"), *arguments], env=environment,
                                   cwd=folder / "program", stderr=subprocess.DEVNULL)
        program_pid = program.pid
        # Two polls first: the connection and the first readings are not what is measured.
        procstat.wait_until(lambda: polls_done(log) >= 2, START_SECONDS, "the first polls")
        before, start = procstat.threads(program.pid), polls_done(log)
        procstat.wait_until(lambda: polls_done(log) >= start + polls, polls * 3 + 10, "the polls")
        after, done = procstat.threads(program.pid), polls_done(log)
        lookups = localtime_lookups(program.pid, log, min(polls, 10), folder) if trace else None
        procstat.end(program)
        program = None
        yardstick = yardstick_cpu_us(build, desktop.environment, labels, polls)
        return before, after, done - start, lookups, yardstick, program_pid
    finally:
        if program:
            procstat.end(program)
        if simulator:
            simulator.communicate("quit\n", timeout=10)
        if desktop:
            desktop.close()
        shutil.rmtree(folder, ignore_errors=True)


def per_thread(before, after, polls, pid):
    """{role: (us run per poll, ms in ticks per poll, switches per poll)} for the two threads."""
    main_name = after[pid].name
    roles = {}
    for tid, thread in after.items():
        if tid == pid:
            role = "window thread"
        elif thread.name == main_name and tid in before:
            role = "session thread"
        else:
            role = f"Qt thread {thread.name}"
        start = before.get(tid, procstat.Thread(thread.name, 0, 0, 0))
        figures = ((thread.run_ns - start.run_ns) / 1e3 / polls,
                   (thread.ticks - start.ticks) * 1e3 / TICKS / polls,
                   (thread.switches - start.switches) / polls)
        previous = roles.get(role, (0.0, 0.0, 0.0))
        roles[role] = tuple(a + b for a, b in zip(previous, figures))
    return roles


def side_by_side(builds, arguments):
    """One round of each build at the same time; the rounds in the order of `builds`."""
    rounds = [None] * len(builds)
    failures = []

    def run(index):
        try:
            rounds[index] = one_round(builds[index], *arguments)
        except Exception as error:  # reported below, once both have ended
            failures.append(error)

    runners = [threading.Thread(target=run, args=(i,)) for i in range(len(builds))]
    for runner in runners:
        runner.start()
    for runner in runners:
        runner.join()
    if failures:
        raise failures[0]
    return rounds


def print_round(name, round_number, polls, roles, lookups, yardstick, pid):
    print(f"{name}round {round_number + 1}: {polls} polls", flush=True)
    for role, (run_us, tick_ms, switches) in sorted(roles.items()):
        print(f"  {role}: {run_us:.0f} us per poll (stat: {tick_ms:.2f} ms), "
              f"{switches:.1f} context switches per poll", flush=True)
    if lookups is not None:
        named = {("window thread" if tid == pid else f"thread {tid}"): n
                 for tid, n in lookups.items()}
        print(f"  /etc/localtime look-ups over 10 polls: {named or 'none'}", flush=True)
    print(f"  Qt yardstick: {yardstick:.0f} us per second", flush=True)


def median_of(results, role, index=0):
    figures = sorted(r.get(role, (0.0, 0.0, 0.0))[index] for r in results)
    return figures[len(figures) // 2]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", type=pathlib.Path)
    parser.add_argument("--polls", type=int, default=30)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--labels", type=int, default=5)
    parser.add_argument("--no-tray", action="store_true")
    parser.add_argument("--strace", action="store_true")
    parser.add_argument("--frozen", action="store_true")
    parser.add_argument("--in-tray", action="store_true")
    parser.add_argument("--against", type=pathlib.Path)
    args = parser.parse_args()
    builds = [args.build.resolve()]
    if args.against:
        builds.append(args.against.resolve())
    names = ["", f"{builds[1]}: "] if args.against else [""]
    arguments = (args.polls, not args.no_tray, args.strace, args.frozen, args.labels, args.in_tray)

    results = [[] for _ in builds]
    yardsticks = []
    for round_number in range(args.rounds):
        for index, (before, after, polls, lookups, yardstick, pid) in enumerate(
                side_by_side(builds, arguments)):
            # The main thread's id is the process's (not the lowest: thread ids wrap around).
            roles = per_thread(before, after, polls, pid)
            results[index].append(roles)
            print_round(names[index], round_number, polls, roles, lookups, yardstick, pid)
            if index == 0:
                yardsticks.append(yardstick)

    window = median_of(results[0], "window thread")
    session = median_of(results[0], "session thread")
    print(f"median of {args.rounds}: window thread {window:.0f} us per poll, session thread "
          f"{session:.0f} us per poll, window / session {window / session:.2f} "
          f"(target below 1: {'met' if window < session else 'NOT met'})")
    yardstick = sorted(yardsticks)[len(yardsticks) // 2]
    print(f"Qt yardstick (labels changed a second: {args.labels}): {yardstick:.0f} us per second, "
          f"{yardstick / session:.2f} times the session thread; window thread / yardstick "
          f"{window / yardstick:.2f}")
    if args.against:
        other = median_of(results[1], "window thread")
        print(f"window thread side by side, median of {args.rounds}: {window:.0f} us per poll "
              f"against {other:.0f} us of {builds[1]}: {window / other:.2f}x")
    return 0


if __name__ == "__main__":
    sys.exit(main())
