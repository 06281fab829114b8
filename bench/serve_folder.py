#!/usr/bin/env python3
"""Serves a folder on 127.0.0.1 for the benchmark scripts, quietly.

Prints the port the system gave it on one line, then serves until killed.
    python3 bench/serve_folder.py FOLDER > PORT_FILE &
"""
import functools
import http.server
import sys


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class QuietServer(http.server.ThreadingHTTPServer):
    # A client that stops reading once it has what it needs is normal here.
    def handle_error(self, request, client_address):
        pass


handler = functools.partial(QuietHandler, directory=sys.argv[1])
server = QuietServer(("127.0.0.1", 0), handler)
print(server.server_address[1], flush=True)
server.serve_forever()
