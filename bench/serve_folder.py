#!/usr/bin/env python3
"""Serves a folder on 127.0.0.1 for the benchmark scripts, quietly.

Prints the port the system gave it on one line, then serves until killed. The listen backlog is
128 unless --backlog says otherwise (Python's own default of 5 drops connections when many
arrive at once, which would measure the server, not the client).
    python3 bench/serve_folder.py FOLDER [--backlog N] > PORT_FILE &
"""
import argparse
import functools
import http.server


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class QuietServer(http.server.ThreadingHTTPServer):
    # A client that stops reading once it has what it needs is normal here.
    def handle_error(self, request, client_address):
        pass


arguments = argparse.ArgumentParser()
arguments.add_argument("folder")
arguments.add_argument("--backlog", type=int, default=128)
options = arguments.parse_args()
QuietServer.request_queue_size = options.backlog
handler = functools.partial(QuietHandler, directory=options.folder)
server = QuietServer(("127.0.0.1", 0), handler)
print(server.server_address[1], flush=True)
server.serve_forever()
