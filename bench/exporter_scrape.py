#!/usr/bin/env python3
"""Right figures at any scrape interval: a router at a constant rate, scraped by Debian's
Prometheus every 15 s and every 60 s while the exporter's own timer polls it every 10 s;
`rate(...[1m])` at both intervals and `rate(...[5m])` at 60 s against the true rate.

    bench/exporter_scrape.py BUILD [--minutes 7] [--speed 125000]

Each rate is evaluated at every sample time of its job after the first window has filled
(with a 1-minute window at a 60 s interval the window holds two samples only at those times).
Target: every value within +-2 % of the simulator's --speed (bytes per second).
"""
import argparse
import json
import pathlib
import re
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

import exporter_peer
import procstat

TARGET = 0.02


def api(port, path, **query):
    url = f"http://127.0.0.1:{port}/api/v1/{path}?" + urllib.parse.urlencode(query)
    with urllib.request.urlopen(url, timeout=30) as answer:
        return json.loads(answer.read())["data"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", type=pathlib.Path)
    parser.add_argument("--minutes", type=float, default=7)
    parser.add_argument("--speed", type=int, default=125000)
    options = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="corvalink-exporter-scrape-") as name:
        folder = pathlib.Path(name)
        sim = subprocess.Popen(
            [str(options.build / "tools/routersim/corvalink-routersim"), "--model", "SAR703",
             "--password", "secret", "--port", "0", "--quit-on-eof", "--down-speed",
             str(options.speed)], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        port = int(re.match(r"PORT (\d+)", sim.stdout.readline()).group(1))
        config = folder / "exporter.ini"
        config.write_text(f"[router home]\nmodel = SAR703\naddress = 127.0.0.1:{port}\n"
                          "password = secret\ninterval = 10\n")
        errors = open(folder / "exporter.err", "w+")
        exporter = subprocess.Popen([str(options.build / "tools/exporter/corvalink-exporter"),
                                     "--config", str(config), "--listen", "127.0.0.1:0"],
                                    stderr=errors)
        api_port = exporter_peer.free_port()
        prometheus = None
        try:
            exporter_port = exporter_peer.wait_for_port(
                errors, r"listening on http://127\.0\.0\.1:(\d+)/")
            jobs = "".join(
                f"  - job_name: s{seconds}\n    scrape_interval: {seconds}s\n"
                f"    static_configs:\n      - targets: ['127.0.0.1:{exporter_port}']\n"
                for seconds in (15, 60))
            (folder / "prometheus.yml").write_text("scrape_configs:\n" + jobs)
            prometheus = subprocess.Popen(
                ["/usr/bin/prometheus", f"--config.file={folder / 'prometheus.yml'}",
                 f"--storage.tsdb.path={folder / 'data'}",
                 f"--web.listen-address=127.0.0.1:{api_port}"],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(options.minutes * 60)
            worst = 0.0
            print(f"rate of a steady {options.speed} bytes/s, polls every 10 s")
            for job, window in (("s15", "1m"), ("s60", "1m"), ("s60", "5m")):
                series = f'corvalink_transferred_bytes_total{{job="{job}",direction="down"}}'
                samples = api(api_port, "query", query=f"{series}[{int(options.minutes) + 1}m]")
                times = [float(t) for t, _ in samples["result"][0]["values"]]
                first = times[0] + (60 if window == "1m" else 300)
                values = []
                for at in (t for t in times if t >= first):
                    result = api(api_port, "query", query=f"rate({series}[{window}])", time=at)
                    if result["result"]:
                        values.append(float(result["result"][0]["value"][1]))
                errors_ = [abs(v - options.speed) / options.speed for v in values]
                worst = max([worst] + errors_)
                print(f"  {job} rate[{window}]: {len(values)} evaluations, "
                      f"{min(values):.0f} .. {max(values):.0f}, worst {max(errors_) * 100:.2f} %")
            met = worst <= TARGET
            print(f"  worst {worst * 100:.2f} % (target +-{TARGET * 100:g} %): "
                  + ("target met" if met else "TARGET MISSED"))
            return 0 if met else 1
        finally:
            procstat.end(*[p for p in (prometheus, exporter) if p is not None])
            sim.stdin.close()
            sim.wait(timeout=10)


if __name__ == "__main__":
    sys.exit(main())
