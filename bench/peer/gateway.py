#!/usr/bin/env python3
"""A UPnP IGD gateway for the benchmarks: the device description and the six SOAP answers a
poll asks for, over HTTP on 127.0.0.1, one request per connection. Its byte counters grow with
every poll. Prints "port N" once it listens; ends when its standard input closes.

    bench/peer/gateway.py [--port 0]
"""
import argparse
import http.server
import re
import sys
import threading

SERVICE_CONN = "urn:schemas-upnp-org:service:WANIPConnection:1"
SERVICE_CIF = "urn:schemas-upnp-org:service:WANCommonInterfaceConfig:1"
DESCRIPTION = f"""<?xml version="1.0"?>
<root xmlns="urn:schemas-upnp-org:device-1-0"><specVersion><major>1</major><minor>0</minor></specVersion>
<device><deviceType>urn:schemas-upnp-org:device:InternetGatewayDevice:1</deviceType>
<friendlyName>Bench Gateway</friendlyName><modelName>BG-1</modelName><deviceList><device>
<deviceType>urn:schemas-upnp-org:device:WANDevice:1</deviceType><serviceList><service>
<serviceType>{SERVICE_CIF}</serviceType><serviceId>urn:upnp-org:serviceId:WANCommonIFC1</serviceId>
<SCPDURL>/WANCfg.xml</SCPDURL><controlURL>/ctl/CmnIfCfg</controlURL><eventSubURL>/evt/CmnIfCfg</eventSubURL>
</service></serviceList><deviceList><device>
<deviceType>urn:schemas-upnp-org:device:WANConnectionDevice:1</deviceType><serviceList><service>
<serviceType>{SERVICE_CONN}</serviceType><serviceId>urn:upnp-org:serviceId:WANIPConn1</serviceId>
<SCPDURL>/WANIPCn.xml</SCPDURL><controlURL>/ctl/Conn</controlURL><eventSubURL>/evt/Conn</eventSubURL>
</service></serviceList></device></deviceList></device></deviceList></device></root>
"""

counters = {"received": 10 ** 9, "sent": 10 ** 8}
lock = threading.Lock()


def values(action):
    with lock:
        if action == "GetTotalBytesReceived":
            counters["received"] += 123456
        if action == "GetTotalBytesSent":
            counters["sent"] += 23456
        return {
            "GetStatusInfo": [("NewConnectionStatus", "Connected"),
                              ("NewLastConnectionError", "ERROR_NONE"), ("NewUptime", "1000")],
            "GetExternalIPAddress": [("NewExternalIPAddress", "198.51.100.7")],
            "GetCommonLinkProperties": [("NewWANAccessType", "DSL"),
                                        ("NewLayer1UpstreamMaxBitRate", "1048576"),
                                        ("NewLayer1DownstreamMaxBitRate", "16777216"),
                                        ("NewPhysicalLinkStatus", "Up")],
            "GetTotalBytesReceived": [("NewTotalBytesReceived", str(counters["received"]))],
            "GetTotalBytesSent": [("NewTotalBytesSent", str(counters["sent"]))],
        }.get(action)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body):
        data = body.encode()
        self.send_response(status)
        self.send_header("Content-Type", 'text/xml; charset="utf-8"')
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(data)
        self.close_connection = True

    def do_GET(self):
        self.answer(200, DESCRIPTION)

    def do_POST(self):
        self.rfile.read(int(self.headers.get("Content-Length", "0")))
        found = re.match(r'"?([^#"]+)#(\w+)"?', self.headers.get("SOAPAction", ""))
        pairs = values(found.group(2)) if found else None
        if pairs is None:
            return self.answer(500, "<s:Envelope><s:Body><s:Fault><detail><UPnPError>"
                                    "<errorCode>401</errorCode></UPnPError></detail></s:Fault>"
                                    "</s:Body></s:Envelope>")
        service, action = found.groups()
        inner = "".join(f"<{name}>{value}</{name}>" for name, value in pairs)
        self.answer(200, '<?xml version="1.0"?>\r\n<s:Envelope xmlns:s="http://schemas.xmlsoap.org'
                         '/soap/envelope/"><s:Body>'
                         f'<u:{action}Response xmlns:u="{service}">{inner}</u:{action}Response>'
                         "</s:Body></s:Envelope>\r\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(f"port {server.server_address[1]}", flush=True)
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
