#!/usr/bin/env python3
"""A router that answers in pieces, for the benchmarks: a loopback proxy in front of the
simulator that cuts every answer the router sends into two halves, the second sent a given time
after the first, and can add filler lines in front of each answer to a poll command.

    pieces.py --router-port N [--piece-ms 20] [--pad-bytes 0]

Prints "port P" once it listens on 127.0.0.1:P; serves until its standard input closes.
"""
import argparse
import socket
import sys
import threading
import time

POLL_COMMANDS = [b"adsl show rate", b"ppp 1 info all", b"chips cpu", b"system"]
FILLER_LINE = b"-" * 62 + b"\r\n"
GATHER_SECONDS = 0.003


def forward_commands(client, router, pad_next):
    """Client to router, as it comes; a poll command makes the router's next chunk padded."""
    line = b""
    while True:
        data = client.recv(65536)
        if not data:
            break
        line += data
        while b"\r\n" in line:
            command, line = line.split(b"\r\n", 1)
            if command in POLL_COMMANDS:
                pad_next.set()
        router.sendall(data)
    router.shutdown(socket.SHUT_WR)


def gather(router):
    """What the router sends at once: the bytes that come within a few milliseconds of the
    first, so that each answer is cut the same way whatever segments the router made of it."""
    data = router.recv(65536)
    if not data:
        return data
    router.settimeout(GATHER_SECONDS)
    try:
        while True:
            more = router.recv(65536)
            if not more:
                break
            data += more
    except socket.timeout:
        pass
    router.settimeout(None)
    return data


def forward_answers(router, client, piece_ms, filler, pad_next):
    """Router to client, each answer in two pieces piece_ms apart."""
    while True:
        data = gather(router) if piece_ms else router.recv(65536)
        if not data:
            break
        if filler and pad_next.is_set():
            pad_next.clear()
            data = filler + data
        half = max(1, len(data) // 2) if piece_ms else len(data)
        client.sendall(data[:half])
        if half < len(data):
            time.sleep(piece_ms / 1000.0)
            client.sendall(data[half:])
    client.shutdown(socket.SHUT_WR)


def serve(client, router_port, piece_ms, filler):
    router = socket.create_connection(("127.0.0.1", router_port))
    for s in (client, router):
        s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    pad_next = threading.Event()
    threads = [threading.Thread(target=forward_commands, args=(client, router, pad_next), daemon=True),
               threading.Thread(target=forward_answers, args=(router, client, piece_ms, filler, pad_next),
                                daemon=True)]
    for t in threads:
        t.start()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--router-port", type=int, required=True)
    parser.add_argument("--piece-ms", type=float, default=20.0)
    parser.add_argument("--pad-bytes", type=int, default=0)
    args = parser.parse_args()
    filler = FILLER_LINE * (args.pad_bytes // len(FILLER_LINE))

    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    print("port %d" % listener.getsockname()[1], flush=True)

    def accept():
        while True:
            client, _ = listener.accept()
            serve(client, args.router_port, args.piece_ms, filler)

    threading.Thread(target=accept, daemon=True).start()
    sys.stdin.read()
    return 0


if __name__ == "__main__":
    sys.exit(main())
