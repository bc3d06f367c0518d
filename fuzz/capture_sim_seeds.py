#!/usr/bin/env python3
"""Writes seeds for the driver fuzz targets from the router simulator's real answers.

For each model and login form below it starts corvalink-routersim, puts a recording relay
between it and bench_session (Corvalink's own session core with the registry's driver), lets
the session log in and poll twice, and writes what the router answered to each line the driver
sent in the seed format of fuzz/FuzzRouterScript.h, once whole and once in 7-byte pieces.

    fuzz/capture_sim_seeds.py BUILD_FOLDER      (a build with bench_session, -DCORVALINK_BUILD_BENCH=ON)
"""
import pathlib
import select
import socket
import subprocess
import sys
import threading

TOP = pathlib.Path(__file__).resolve().parent.parent
CORPUS = TOP / "fuzz" / "corpus"
IAC = 255
POLLS = 2

# (fuzz target, model, login forms)
ROUTERS = [
    ("driver_menu_console", "ASUS AAM6000EV", ["user-name", "password-only", "no-password"]),
    ("driver_remote_stats", "Efficient Networks 5861", ["login", "username"]),
    ("driver_get_command", "SAR110", ["user-name"]),
    ("driver_home_shell", "SAR703", ["password-only"]),
    ("driver_console_enable", "SAR715", ["user-name"]),
    ("driver_port_atm", "SAR715-PV", ["user-name"]),
]
# The router's state: (seed name part, simulator options)
STATES = [("up", []), ("ppp_down", ["--ppp", "down"]), ("line_down", ["--line", "down"])]


def strip_telnet(data):
    """The client's bytes without its option answers (IAC, verb, option)."""
    out = bytearray()
    i = 0
    while i < len(data):
        if data[i] == IAC and i + 3 <= len(data):
            i += 3
        else:
            out.append(data[i])
            i += 1
    return bytes(out)


class Recorder:
    """Relays one connection and keeps the router's answer to each line the client sent."""

    def __init__(self, router_port):
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        self.router_port = router_port
        self.greeting = b""
        self.records = []  # (line, answer)
        self.thread = threading.Thread(target=self.relay, daemon=True)
        self.thread.start()

    def relay(self):
        client, _ = self.listener.accept()
        router = socket.create_connection(("127.0.0.1", self.router_port))
        peers = {client: router, router: client}
        while True:
            ready, _, _ = select.select(list(peers), [], [], 10)
            if not ready:
                break
            for side in ready:
                data = side.recv(65536)
                if not data:
                    client.close()
                    router.close()
                    return
                peers[side].sendall(data)
                self.note(side is client, data)

    def note(self, from_client, data):
        if from_client:
            line = strip_telnet(data)
            while line.endswith(b"\r\n"):
                line = line[:-2]
            if line or data[:1] != bytes([IAC]):
                self.records.append((line, b""))
        elif self.records:
            line, answer = self.records[-1]
            self.records[-1] = (line, answer + data)
        else:
            self.greeting += data

    def seed(self, piece_size):
        records = [b"\n" + self.greeting] + [b" " + line + b"\n" + answer for line, answer in self.records]
        return bytes([piece_size]) + b"@@" + b"\n@@".join(records)


def capture(build, target, model, form, state, options):
    sim = subprocess.Popen(
        [str(build / "tools/routersim/corvalink-routersim"), "--model", model, "--login-form", form,
         "--password", "secret", "--port", "0", "--frozen"] + options,
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        port = int(sim.stdout.readline().split()[1])
        recorder = Recorder(port)
        session = subprocess.run(
            [str(build / "bench/bench_session"), "--port", str(recorder.port), "--model", model,
             "--polls", str(POLLS)], capture_output=True, text=True, timeout=60)
        recorder.thread.join(5)
        if session.returncode != 0:
            print(f"{model} {form} {state}: the session failed: {session.stderr.strip()}", file=sys.stderr)
            return
        folder = CORPUS / target
        folder.mkdir(parents=True, exist_ok=True)
        name = "sim_" + model.replace(" ", "_") + "_" + form.replace("-", "_") + "_" + state
        (folder / (name + "_whole")).write_bytes(recorder.seed(0))
        (folder / (name + "_pieces")).write_bytes(recorder.seed(7))
        print(f"{target}: {name} ({len(recorder.records)} lines)")
    finally:
        sim.communicate("quit\n", timeout=10)


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    build = pathlib.Path(sys.argv[1]).resolve()
    for target, model, forms in ROUTERS:
        for form in forms:
            for state, options in STATES:
                capture(build, target, model, form, state, options)
    return 0


if __name__ == "__main__":
    sys.exit(main())
