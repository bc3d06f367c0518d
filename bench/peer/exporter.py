#!/usr/bin/env python3
"""A small Prometheus exporter written the obvious way in Python (Debian's
python3-prometheus-client), as the yardstick for corvalink-exporter's CPU and memory: one
thread per router that logs in and polls with scraper.py's telnet steps (the same four commands
and prompts as Corvalink's SAR703 driver), and the same series on /metrics.

    exporter.py --port N --interval SECONDS ROUTER_PORT...

Every router is "SAR703" on 127.0.0.1 with password "secret"; a failed session is tried again
after the interval. Prints "listening on http://127.0.0.1:N/" once it serves.
"""
import argparse
import sys
import threading
import time

from prometheus_client import Counter, Gauge, start_http_server

import scraper

MODEL, PASSWORD = "SAR703", "secret"
LABELS = ["router", "model"]

UP = Gauge("corvalink_up", "1 when the last poll of the router succeeded, else 0.", LABELS)
PPP_UP = Gauge("corvalink_ppp_up", "1 when the PPP link is up, 0 when it is down.", LABELS)
LINE_RATE = Gauge("corvalink_line_rate_bytes_per_second", "Line rate of the DSL connection.",
                  LABELS + ["direction"])
TRANSFERRED = Gauge("corvalink_transferred_bytes_total", "Bytes carried by the PPP link.",
                    LABELS + ["direction"])
CONNECTION = Gauge("corvalink_connection_seconds", "Age of the PPP connection.", LABELS)
UPTIME = Gauge("corvalink_router_uptime_seconds", "Time since the router started.", LABELS)
NETWORK = Gauge("corvalink_network_load_ratio", "Network utilisation.", LABELS)
PROCESSOR = Gauge("corvalink_processor_load_ratio", "Processor utilisation.", LABELS)
DURATION = Gauge("corvalink_poll_duration_seconds", "Time the last poll took.", LABELS)
LAST_POLL = Gauge("corvalink_last_poll_timestamp_seconds", "Time of the last poll.", LABELS)
FAILURES = Counter("corvalink_poll_failures", "Failed sessions.", LABELS)


def publish(name, readings, took):
    labels = (name, MODEL)
    UP.labels(*labels).set(1)
    PPP_UP.labels(*labels).set(1 if readings.connected else 0)
    if readings.connected:
        for direction, rate, count in (("down", readings.rates[0], readings.bytes_down),
                                       ("up", readings.rates[1], readings.bytes_up)):
            LINE_RATE.labels(*labels, direction).set(rate // 1024 * 125)
            TRANSFERRED.labels(*labels, direction).set(count)
        CONNECTION.labels(*labels).set(readings.duration)
    UPTIME.labels(*labels).set(readings.uptime)
    NETWORK.labels(*labels).set(readings.loads[0] / 100)
    PROCESSOR.labels(*labels).set(readings.loads[1] / 100)
    DURATION.labels(*labels).set(took)
    LAST_POLL.labels(*labels).set(time.time())


def watch(name, port, interval):
    while True:
        try:
            session = scraper.Scraper("127.0.0.1", port, PASSWORD)
            readings = scraper.Readings()
            due = time.monotonic()
            while True:
                started = time.monotonic()
                session.poll(readings)
                publish(name, readings, time.monotonic() - started)
                due += interval
                time.sleep(max(0.0, due - time.monotonic()))
        except (OSError, RuntimeError, AttributeError):
            UP.labels(name, MODEL).set(0)
            FAILURES.labels(name, MODEL).inc()
            time.sleep(interval)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--interval", type=float, default=10)
    parser.add_argument("routers", type=int, nargs="+")
    options = parser.parse_args()
    threading.stack_size(256 * 1024)
    for index, port in enumerate(options.routers):
        threading.Thread(target=watch, args=(f"r{index}", port, options.interval),
                         daemon=True).start()
    start_http_server(options.port, addr="127.0.0.1")
    print(f"listening on http://127.0.0.1:{options.port}/", file=sys.stderr, flush=True)
    while True:
        time.sleep(3600)


if __name__ == "__main__":
    sys.exit(main())
