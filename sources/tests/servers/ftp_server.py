#!/usr/bin/python3
"""A loopback, read-only, anonymous FTP server for the download tests.

Usage: ftp_server.py ROOT REQUEST_LOG
Every SIZE command, which libcurl sends once per transfer before anything
else about the file, appends its path and a line feed to REQUEST_LOG. The
chosen port is printed on the first line of standard output.
"""
import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

ROOT = sys.argv[1]
REQUEST_LOG = sys.argv[2]
logging.disable(logging.CRITICAL)


class Handler(FTPHandler):
    def ftp_SIZE(self, path):
        with open(REQUEST_LOG, "a") as log:
            log.write(path + "\n")
        return FTPHandler.ftp_SIZE(self, path)


authorizer = DummyAuthorizer()
authorizer.add_anonymous(ROOT)
Handler.authorizer = authorizer
Handler.passive_ports = None
server = FTPServer(("127.0.0.1", 0), Handler)
print(server.address[1], flush=True)
server.serve_forever()
