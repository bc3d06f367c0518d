#!/usr/bin/env python3
"""Writes the seed inputs of the driver fuzz targets from router answer files.

Each answer file (the drivers' test fixtures in tests/drivers/fixtures/, or answers captured
from corvalink-routersim) becomes three seeds for the target of its driver class: the answers
whole, cut into 7-byte pieces behind the option offers of a busybox telnetd, and cut into
13-byte pieces behind the offers of an inetutils telnetd (a prompt wait reads 301 times, so
much smaller pieces would make every long answer time out). The seed format is the one that
fuzz/FuzzRouterScript.h reads.

    fuzz/make_driver_seeds.py [answer files...]   (default: every driver fixture)
"""
import pathlib
import sys

TOP = pathlib.Path(__file__).resolve().parent.parent
FIXTURES = TOP / "tests" / "drivers" / "fixtures"
CORPUS = TOP / "fuzz" / "corpus"

# Answer file name prefix -> fuzz target.
TARGETS = {
    "menu_console": "driver_menu_console",
    "home_shell": "driver_home_shell",
    "console_enable": "driver_console_enable",
    "port_atm": "driver_port_atm",
    "remote_stats": "driver_remote_stats",
    "get_command": "driver_get_command",
}

BUSYBOX_OFFERS = bytes.fromhex("fffd01fffd1ffffb01fffb03")
INETUTILS_OFFERS = bytes.fromhex("fffb25fffb26fffd18fffd20fffd23fffd27fffd24")
VARIANTS = [("whole", 0, b""), ("busybox", 7, BUSYBOX_OFFERS), ("inetutils", 13, INETUTILS_OFFERS)]


def load_answers(path):
    """(line, answer) pairs as the drivers' tests read them: "@@ line" starts an answer, the
    following lines are joined with CR LF, "##" lines are notes."""
    answers = []
    current = None
    for raw in path.read_bytes().split(b"\n"):
        if raw.startswith(b"##"):
            continue
        if raw.startswith(b"@@"):
            current = [raw[3:], []]
            answers.append(current)
        elif current is not None:
            current[1].append(raw)
    # A file ends with a line end, which is no part of the last answer.
    if answers and answers[-1][1] and answers[-1][1][-1] == b"":
        answers[-1][1].pop()
    return [(line, b"\r\n".join(lines)) for line, lines in answers]


def seed(answers, piece_size, offers):
    records = []
    for line, answer in answers:
        if not line:
            answer = offers + answer
        records.append((b" " + line if line else b"") + b"\n" + answer)
    return bytes([piece_size]) + b"@@" + b"\n@@".join(records)


def main(paths):
    for path in paths:
        path = pathlib.Path(path)
        prefix = next((p for p in TARGETS if path.name.startswith(p)), None)
        if prefix is None:
            print(f"skipped {path.name}: no driver target for it", file=sys.stderr)
            continue
        folder = CORPUS / TARGETS[prefix]
        folder.mkdir(parents=True, exist_ok=True)
        answers = load_answers(path)
        for variant, piece_size, offers in VARIANTS:
            (folder / f"{path.stem}_{variant}").write_bytes(seed(answers, piece_size, offers))


if __name__ == "__main__":
    main(sys.argv[1:] or sorted(FIXTURES.glob("*.txt")))
