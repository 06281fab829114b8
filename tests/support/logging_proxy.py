"""A logging forward proxy on 127.0.0.1 for the tests: plain HTTP, CONNECT tunnels and SOCKS5.

Listens at a port the system picks and prints that port on a line of its own. Each request is
logged as one line, flushed at once, to the file given with --log (standard output after the
port line without it):

    GET http://films.example/view/1.html HTTP/1.0     an absolute-form request, as received
    CONNECT films.example:443 HTTP/1.1                a tunnel request, as received
    SOCKS5 films.example:80                           a SOCKS5 connect (no authentication)

A target host is either an IP literal or a name given with --map NAME=127.0.0.1:PORT (the port
of the map replaces the request's). The proxy never asks a resolver about any name: an unknown
name gets 502 (SOCKS5: "host unreachable"), so a test whose request reached the mapped server
proves that the traffic went through this proxy.
"""
import argparse
import ipaddress
import select
import socket
import socketserver
import struct
import sys
import threading
import urllib.parse


HEAD_LIMIT = 64 * 1024  # bytes of a request head before the proxy gives up on it
RELAY_CHUNK = 64 * 1024
IDLE_LIMIT = 30.0  # seconds a relay may sit idle before both ends are closed


class Log:
    def __init__(self, path):
        self._file = open(path, "a", encoding="utf-8", errors="backslashreplace") if path else None
        self._lock = threading.Lock()

    def line(self, text):
        with self._lock:
            out = self._file or sys.stdout
            out.write(text + "\n")
            out.flush()


def parse_map(items):
    table = {}
    for item in items:
        name, sep, address = item.partition("=")
        host, colon, port = address.rpartition(":")
        if not sep or not colon or not name:
            raise SystemExit(f"--map wants NAME=IP:PORT, not {item!r}")
        ipaddress.ip_address(host)  # only literals: the proxy resolves nothing
        table[name.lower()] = (host, int(port))
    return table


def relay(a, b):
    sockets = [a, b]
    while True:
        readable, _, _ = select.select(sockets, [], [], IDLE_LIMIT)
        if not readable:
            return
        for source in readable:
            data = source.recv(RELAY_CHUNK)
            if not data:
                return
            (b if source is a else a).sendall(data)


class Handler(socketserver.BaseRequestHandler):
    def destination(self, host, port):
        """(ip, port) for a request's host, or None when it is neither mapped nor a literal."""
        host = host.strip("[]")
        mapped = self.server.names.get(host.lower())
        if mapped:
            return mapped
        try:
            return (str(ipaddress.ip_address(host)), port)
        except ValueError:
            return None

    def connect(self, host, port):
        target = self.destination(host, port)
        if target is None:
            return None
        try:
            return socket.create_connection(target, timeout=IDLE_LIMIT)
        except OSError:
            return None

    def handle(self):
        client = self.request
        client.settimeout(IDLE_LIMIT)
        first = client.recv(1, socket.MSG_PEEK)
        if first == b"\x05":
            self.socks5(client)
            return
        head = b""
        while b"\r\n\r\n" not in head:
            data = client.recv(4096)
            if not data:
                return
            head += data
            if len(head) > HEAD_LIMIT:
                client.sendall(b"HTTP/1.1 431 Request Header Fields Too Large\r\n\r\n")
                return
        head, _, rest = head.partition(b"\r\n\r\n")
        lines = head.split(b"\r\n")
        request_line = lines[0].decode("latin-1")
        self.server.log.line(request_line)
        parts = request_line.split(" ")
        if len(parts) != 3:
            client.sendall(b"HTTP/1.1 400 Bad Request\r\n\r\n")
            return
        method, target, version = parts
        if method == "CONNECT":
            host, _, port = target.rpartition(":")
            upstream = self.connect(host, int(port)) if port.isdigit() else None
            if upstream is None:
                client.sendall(b"HTTP/1.1 502 Bad Gateway\r\n\r\n")
                return
            with upstream:
                client.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
                if rest:
                    upstream.sendall(rest)
                relay(client, upstream)
            return
        url = urllib.parse.urlsplit(target)
        upstream = self.connect(url.hostname or "", url.port or 80) if url.scheme == "http" else None
        if upstream is None:
            client.sendall(b"HTTP/1.1 502 Bad Gateway\r\n\r\n")
            return
        path = url.path or "/"
        if url.query:
            path += "?" + url.query
        # One request per connection, so a kept-alive client cannot reach another host through
        # the relay of this one.
        headers = [line for line in lines[1:]
                   if not line.lower().startswith((b"proxy-connection:", b"connection:"))]
        forwarded = [f"{method} {path} {version}".encode("latin-1")] + headers
        forwarded.append(b"Connection: close")
        with upstream:
            upstream.sendall(b"\r\n".join(forwarded) + b"\r\n\r\n" + rest)
            relay(client, upstream)

    def socks5(self, client):
        def read(n):
            data = b""
            while len(data) < n:
                chunk = client.recv(n - len(data))
                if not chunk:
                    raise ConnectionError
                data += chunk
            return data

        try:
            _, count = read(2)
            methods = read(count)
            if 0 not in methods:
                client.sendall(b"\x05\xff")
                return
            client.sendall(b"\x05\x00")
            version, command, _, kind = read(4)
            if kind == 1:
                host = socket.inet_ntop(socket.AF_INET, read(4))
            elif kind == 4:
                host = socket.inet_ntop(socket.AF_INET6, read(16))
            elif kind == 3:
                host = read(read(1)[0]).decode("latin-1")
            else:
                client.sendall(b"\x05\x08\x00\x01" + bytes(6))
                return
            (port,) = struct.unpack("!H", read(2))
        except ConnectionError:
            return
        self.server.log.line(f"SOCKS5 {host}:{port}")
        if version != 5 or command != 1:
            client.sendall(b"\x05\x07\x00\x01" + bytes(6))
            return
        upstream = self.connect(host, port)
        if upstream is None:
            client.sendall(b"\x05\x04\x00\x01" + bytes(6))
            return
        with upstream:
            client.sendall(b"\x05\x00\x00\x01" + bytes(6))
            relay(client, upstream)


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--map", action="append", default=[], metavar="NAME=127.0.0.1:PORT")
    parser.add_argument("--log", metavar="FILE")
    args = parser.parse_args()
    server = Server(("127.0.0.1", 0), Handler)
    server.names = parse_map(args.map)
    server.log = Log(args.log)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
