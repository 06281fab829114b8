"""A film site behind a script gate, for the tests, on 127.0.0.1 at a port the system picks.

Prints its port on a line of its own, then serves until stopped. Every page under /gated/ sits
behind a challenge: without a clearance cookie issued to the request's own User-Agent the answer
is 503 with a page whose script asks POST /gate/pass for a cookie and reloads. A cookie copied to
another agent (the fixed request's) gets the challenge again. Pages:

    /gated/gbk.html      a GBK film page whose first entry holds raw GBK bytes (中文)
    /gated/nolist.html   a page without a download list
    /gated/away.html     a redirect to the same page on 127.0.0.2 (another host), gated there too
    /gated/film/N.html   film page N (0 to 99), entry ftp://dl.example/N.mkv
    /gated/slow/N.html   film page N, answered only after 10 s once past the challenge
    /category.html       links to /gated/film/0.html .. 3.html
    /slow-category.html  links to /gated/slow/0.html .. 3.html
    /open.html           no gate; the browser's agent waits 3 s for it, the fixed request not

With --log FILE each request's line and User-Agent go to FILE, one request a line.
"""
import argparse
import http.server
import secrets
import socket
import sys
import threading
import time

CHALLENGE = (b"<html><head><title>Just a moment</title></head><body>Checking your browser"
             b"<script>fetch('/gate/pass', {method: 'POST', credentials: 'same-origin'})"
             b".then(function () { location.reload(); });</script></body></html>")
FIXED_AGENT = "MSIE 6.0"
BROWSER_DELAY = 3.0
SLOW_DELAY = 10.0


def film_page(entry, title=b"film"):
    return (b"<html><head><meta http-equiv='Content-Type' content='text/html; charset=gbk'>"
            b"<title>" + title + b"</title></head><body><p>\xd6\xd0\xce\xc4</p>"
            b"<script>var g_downUrlList=[\"" + entry + b"\"];</script></body></html>")


PAGES = {
    "/gated/gbk.html": film_page(b"ftp://dl.example/\xd6\xd0\xce\xc4.mkv", b"\xb5\xe7\xd3\xb0"),
    "/gated/nolist.html": b"<html><head><meta charset='gbk'></head><body>\xc3\xbb\xd3\xd0</body></html>",
}
for n in range(100):
    PAGES[f"/gated/film/{n}.html"] = film_page(f"ftp%3A%2F%2Fdl.example%2F{n}.mkv".encode())


def category(folder):
    return ("<html><body style='margin:0'>" + "".join(
        f"<a href='/gated/{folder}/{n}.html'>film {n}</a> " for n in range(4)) +
        "<script>requestAnimationFrame(() => requestAnimationFrame(() => "
        "document.title = 'ready'));</script></body></html>").encode()


CATEGORIES = {"/category.html": category("film"), "/slow-category.html": category("slow")}
OPEN = film_page(b"ftp%3A%2F%2Fdl.example%2Fopen.mkv")

clearances = {}  # cookie value -> the User-Agent that passed the challenge
lock = threading.Lock()


class Gate(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def agent(self):
        return self.headers.get("User-Agent", "")

    def cleared(self):
        for part in self.headers.get("Cookie", "").split(";"):
            name, _, value = part.strip().partition("=")
            if name == "clearance":
                with lock:
                    if clearances.get(value) == self.agent():
                        return True
        return False

    def send(self, status, body, extra=()):
        self.send_response(status)
        self.send_header("Content-Type", "text/html; charset=gbk")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        self.server.log(self)
        if self.path != "/gate/pass" or FIXED_AGENT in self.agent():
            self.send(403, b"")
            return
        token = secrets.token_hex(16)
        with lock:
            clearances[token] = self.agent()
        self.send(204, b"", [("Set-Cookie", f"clearance={token}; Path=/")])

    def do_GET(self):
        self.server.log(self)
        path = self.path.split("?")[0]
        if path in CATEGORIES:
            self.send(200, CATEGORIES[path])
        elif path == "/open.html":
            if FIXED_AGENT not in self.agent():
                time.sleep(BROWSER_DELAY)
            self.send(200, OPEN)
        elif not path.startswith("/gated/"):
            self.send(404, b"")
        elif not self.cleared():
            self.send(503, CHALLENGE)
        elif path == "/gated/away.html":
            port = self.server.server_address[1]
            self.send(302, b"", [("Location", f"http://127.0.0.2:{port}/gated/gbk.html")])
        elif path in PAGES:
            self.send(200, PAGES[path])
        elif path.startswith("/gated/slow/"):
            time.sleep(SLOW_DELAY)
            self.send(200, PAGES[path.replace("/slow/", "/film/")])
        else:
            self.send(404, b"")

    def log_message(self, *args):
        pass


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def log(self, handler):
        if self.log_file:
            with lock:
                self.log_file.write(f"{handler.requestline}\t{handler.agent()}\n")
                self.log_file.flush()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--log", metavar="FILE")
    args = parser.parse_args()
    log_file = open(args.log, "a", encoding="utf-8") if args.log else None
    first = Server(("127.0.0.1", 0), Gate)
    port = first.server_address[1]
    # The same site on a second loopback address, for a redirect to another host.
    second = Server(("127.0.0.2", port), Gate)
    for server in (first, second):
        server.log_file = log_file
        threading.Thread(target=server.serve_forever, daemon=True).start()
    print(port, flush=True)
    threading.Event().wait()


if __name__ == "__main__":
    main()
