"""An anonymous read-only FTP server on 127.0.0.1 for the downloaders' tests.

Serves the folder given as its only argument at a port the system picks and prints that port on
a line of its own. File names travel as their raw bytes (GBK ones included): each byte a client
sends in a path reaches the file system unchanged, as on an old Chinese film site's server.
"""
import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


TRANSFER_COMPLETE_DELAY = 0.05  # seconds


class RawBytesHandler(FTPHandler):
    # Bytes that are not UTF-8 become surrogates on the way in and the same bytes on the way out,
    # both to the file system and in listings.
    unicode_errors = "surrogateescape"

    def respond(self, resp, *args, **kwargs):
        # On loopback a small file is sent within a millisecond, so "226 Transfer complete" can
        # reach the client in the same read as the "125" before it, and aria2 then waits for a
        # 226 it has already received. A real server across a network is not that fast.
        if resp.startswith("226"):
            self.ioloop.call_later(TRANSFER_COMPLETE_DELAY, FTPHandler.respond, self, resp, *args,
                                   **kwargs)
        else:
            FTPHandler.respond(self, resp, *args, **kwargs)


def main():
    authorizer = DummyAuthorizer()
    authorizer.add_anonymous(sys.argv[1], perm="elr")
    RawBytesHandler.authorizer = authorizer
    RawBytesHandler.passive_ports = None
    server = FTPServer(("127.0.0.1", 0), RawBytesHandler)
    print(server.address[1], flush=True)
    # Only what goes wrong, not every session, reaches the test's output.
    logging.basicConfig(level=logging.WARNING)
    server.serve_forever()


if __name__ == "__main__":
    main()
