"""What /proc tells the bench scripts of a running process: each thread's run time and context
switches, the resident memory, waiting for what a step started, and ending it."""
import collections
import pathlib
import re
import subprocess
import time

# run_ns: schedstat's run time (exact); ticks: utime + stime of stat, in clock ticks;
# switches: voluntary and involuntary context switches.
Thread = collections.namedtuple("Thread", "name run_ns ticks switches")


def threads(pid):
    """{thread id: Thread} of a running process; a thread that ends meanwhile is left out."""
    found = {}
    for task in pathlib.Path(f"/proc/{pid}/task").iterdir():
        try:
            name = (task / "comm").read_text().strip()
            run_ns = int((task / "schedstat").read_text().split()[0])
            fields = (task / "stat").read_text().rsplit(")", 1)[1].split()
            status = (task / "status").read_text()
        except OSError:
            continue
        switches = sum(int(n) for n in re.findall(r"ctxt_switches:\s+(\d+)", status))
        found[int(task.name)] = Thread(name, run_ns, int(fields[11]) + int(fields[12]), switches)
    return found


def run_ns(pid):
    """The run time of all of a process's threads, in nanoseconds."""
    return sum(thread.run_ns for thread in threads(pid).values())


def switches(pid):
    """The context switches of all of a process's threads."""
    return sum(thread.switches for thread in threads(pid).values())


def resident_kib(pid):
    for line in pathlib.Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    return 0


def end(*children, seconds=30):
    """Terminates the children and waits for them, killing one that outlives `seconds`."""
    for child in children:
        child.terminate()
    for child in children:
        try:
            child.wait(seconds)
        except subprocess.TimeoutExpired:
            child.kill()
            child.wait()


def wait_until(condition, seconds, what):
    """Polls `condition` until it holds; raises when `seconds` pass first."""
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise RuntimeError(f"{what} did not happen within {seconds} s")
        time.sleep(0.05)
