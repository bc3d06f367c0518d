#!/usr/bin/env python3
"""A small router scraper written the obvious way in Python, as the yardstick for Corvalink's
CPU cost per poll.

It speaks to the home shell console ("SAR703") exactly as Corvalink's driver does: it waits
for the password prompt, sends the password, sends "home", and then polls with the same four
commands, waiting for the same prompt after each. It cuts the same values out of the answers
with regular expressions and derives the same figures from successive readings (average and
current speeds, their minimum and maximum).

    scraper.py --port N [--host 127.0.0.1] [--password secret] [--polls 1000]
"""
import argparse
import re
import select
import socket
import sys
import time

CREDENTIAL_PROMPT = b": "
CONSOLE_PROMPT = b"> "
PROMPT_TIMEOUT = 15.0
POLL_COMMANDS = [b"adsl show rate", b"ppp 1 info all", b"chips cpu", b"system"]

LINE_DOWN = re.compile(rb"ADSL is NOT connected")
DOWN_RATE = re.compile(rb"Downstream Bit Rate :\s*(\d+)\s*Kbps")
UP_RATE = re.compile(rb"Upstream   Bit Rate :\s*(\d+)\s*Kbps")
CONNECTED_TIME = re.compile(rb"PPP 1: Connected time      :\s*(?:(\d+)\D+)?(\d+)\D+(\d+)\D+(\d+)\s*\r?\n")
RECEIVED = re.compile(rb"PPP 1: Received            :\s*(\d+)\s*bytes")
TRANSMITTED = re.compile(rb"PPP 1: Transmitted         :\s*(\d+)\s*bytes")
ADDRESS = re.compile(rb"PPP 1: IPCP: local options : IP address=\s*(\S+)")
NETWORK_LOAD = re.compile(rb"NP\s*(\d+)\s*%")
PROCESSOR_LOAD = re.compile(rb"PP\s*(\d+)\s*%")
UPTIME = re.compile(rb"system is up\s*(\d+)\s*(day|hour|minute|second)\D+(\d+)?")
UNIT_SECONDS = {b"day": (86400, 3600), b"hour": (3600, 60), b"minute": (60, 1), b"second": (1, 0)}


class Readings:
    """The figures of one connection, as Corvalink's readings record keeps them."""

    def __init__(self):
        self.connected = False
        self.duration = -1
        self.bytes_down = self.bytes_up = -1
        self.avg = self.cur = (-1.0, -1.0)
        self.low = self.high = None

    def update_online(self, duration, down, up, rx, tx, address, network, processor, uptime):
        if self.connected and self.duration > duration:
            self.low = self.high = None  # the connection was made anew
        elif self.connected and duration > self.duration:
            elapsed = duration - self.duration
            self.cur = (max(0.0, (rx - self.bytes_down) / elapsed),
                        max(0.0, (tx - self.bytes_up) / elapsed))
            self.low = self.cur if self.low is None else tuple(map(min, self.low, self.cur))
            self.high = self.cur if self.high is None else tuple(map(max, self.high, self.cur))
        if duration:
            self.avg = (rx / duration, tx / duration)
        self.connected = True
        self.duration, self.bytes_down, self.bytes_up = duration, rx, tx
        self.rates = (down * 1024, up * 1024)
        self.address, self.loads, self.uptime = address, (network, processor), uptime

    def update_offline(self, network, processor, uptime):
        self.__init__()
        self.loads, self.uptime = (network, processor), uptime


def clock_seconds(match):
    days, hours, minutes, seconds = (int(g) if g else 0 for g in match.groups())
    return ((days * 24 + hours) * 60 + minutes) * 60 + seconds


def word_seconds(match):
    first, second = UNIT_SECONDS[match.group(2)]
    return int(match.group(1)) * first + (int(match.group(3)) * second if second else 0)


IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
REFUSAL = {DO: WONT, WILL: DONT}


class TelnetReader:
    """Reads a telnet stream until a prompt, refusing every option on the way. Each byte is
    looked at once: the prompt is searched for only where new bytes could complete it, so a
    large answer costs what it weighs (the standard library's telnetlib scans its whole buffer
    again after every read)."""

    def __init__(self, host, port):
        self.socket = socket.create_connection((host, port), PROMPT_TIMEOUT)
        self.socket.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.pending = b""  # a telnet command cut by the end of a read
        self.ahead = b""  # data read past the last prompt

    def write(self, data):
        self.socket.sendall(data)

    def read_until(self, prompt, timeout):
        answer, self.ahead = bytearray(self.ahead), b""
        deadline = time.monotonic() + timeout
        searched = 0
        while True:
            found = answer.find(prompt, searched)
            if found >= 0:
                end = found + len(prompt)
                self.ahead = bytes(answer[end:])
                return bytes(answer[:end])
            searched = max(0, len(answer) - len(prompt) + 1)
            left = deadline - time.monotonic()
            # poll, not select: select cannot watch a descriptor above 1023, which an exporter
            # of a thousand routers soon has.
            watch = select.poll()
            watch.register(self.socket, select.POLLIN)
            if left <= 0 or not watch.poll(left * 1000):
                return bytes(answer)
            chunk = self.socket.recv(65536)
            if not chunk:
                return bytes(answer)
            answer += self.data_of(self.pending + chunk)

    def data_of(self, chunk):
        """The data bytes of `chunk`, answering its option offers; keeps a cut command."""
        self.pending = b""
        if IAC not in chunk:
            return chunk
        data, index = bytearray(), 0
        while index < len(chunk):
            at = chunk.find(IAC, index)
            if at < 0:
                data += chunk[index:]
                break
            data += chunk[index:at]
            if at + 1 >= len(chunk) or (chunk[at + 1] in REFUSAL and at + 2 >= len(chunk)):
                self.pending = chunk[at:]
                break
            verb = chunk[at + 1]
            if verb in REFUSAL:
                self.write(bytes([IAC, REFUSAL[verb], chunk[at + 2]]))
                index = at + 3
            elif verb == SB:
                end = chunk.find(bytes([IAC, SE]), at)
                if end < 0:
                    self.pending = chunk[at:]
                    break
                index = end + 2
            elif verb == IAC:
                data.append(IAC)
                index = at + 2
            else:
                index = at + 2
        return bytes(data)


class Scraper:
    def __init__(self, host, port, password):
        self.telnet = TelnetReader(host, port)
        self.expect(CREDENTIAL_PROMPT)
        self.command(password.encode())
        self.command(b"home")

    def expect(self, prompt):
        answer = self.telnet.read_until(prompt, PROMPT_TIMEOUT)
        if not answer.endswith(prompt):
            raise RuntimeError("no prompt %r" % prompt)
        return answer

    def command(self, line):
        self.telnet.write(line + b"\r\n")
        return self.expect(CONSOLE_PROMPT)

    def poll(self, readings):
        rate, ppp, loads, system = (self.command(c) for c in POLL_COMMANDS)
        network = int(NETWORK_LOAD.search(loads).group(1))
        processor = int(PROCESSOR_LOAD.search(loads).group(1))
        uptime = word_seconds(UPTIME.search(system))
        connected = CONNECTED_TIME.search(ppp)
        if LINE_DOWN.search(rate) or connected is None:
            readings.update_offline(network, processor, uptime)
            return
        readings.update_online(
            clock_seconds(connected),
            int(DOWN_RATE.search(rate).group(1)), int(UP_RATE.search(rate).group(1)),
            int(RECEIVED.search(ppp).group(1)), int(TRANSMITTED.search(ppp).group(1)),
            ADDRESS.search(ppp).group(1).decode(), network, processor, uptime)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--password", default="secret")
    parser.add_argument("--polls", type=int, default=1000)
    args = parser.parse_args()

    started = time.monotonic()
    scraper = Scraper(args.host, args.port, args.password)
    readings = Readings()
    scraper.poll(readings)
    first = time.monotonic() - started
    for _ in range(args.polls - 1):
        scraper.poll(readings)
    print("polls %d bytes-down %d address %s" % (args.polls, readings.bytes_down, readings.address))
    print("first-readings-us %d" % (first * 1e6))
    return 0


if __name__ == "__main__":
    sys.exit(main())
