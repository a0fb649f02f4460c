#!/usr/bin/env python3
"""Serves the page on this machine only: the built page folder (index.html, host.js, game.js,
game.wasm, game.data) at the root and the demo banner feed (assets/demo-feed) under /demo-feed/,
its image addresses rewritten to this server's own origin so that the page's same-origin fetch
reaches them. Binds 127.0.0.1; nothing else is ever listened on or fetched.

    web/serve.py PAGE-DIR FEED-DIR [--port N]     (N = 0, the default, picks a free port)

prints "serving http://127.0.0.1:PORT/" once it listens. The page's test imports it and adds
routes of its own (serve(..., extra=...)).
"""

import argparse
import http.server
import os
import sys
import threading

DEMO_ORIGIN = b"http://127.0.0.1:8765"
TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".json": "application/json",
    ".png": "image/png",
}


class Handler(http.server.BaseHTTPRequestHandler):
    """GET and HEAD of the page's files, the feed, and any extra routes; nothing else."""

    page_dir = ""
    feed_dir = ""
    extra = {}  # path -> (content type, bytes) or a callable returning bytes for the path
    quiet = True

    def log_message(self, fmt, *args):
        if not self.quiet:
            sys.stderr.write("serve: " + fmt % args + "\n")

    def body_for(self, path):
        if path in self.extra:
            kind, body = self.extra[path]
            return kind, body() if callable(body) else body
        if path == "/":
            path = "/index.html"
        folder = self.page_dir
        if path.startswith("/demo-feed/"):
            folder, path = self.feed_dir, path[len("/demo-feed"):]
        # One name inside the folder: no '..', no hidden file, no folder of its own.
        name = path.lstrip("/")
        if not name or "/" in name or name.startswith("."):
            return None
        full = os.path.join(folder, name)
        if not os.path.isfile(full):
            return None
        with open(full, "rb") as f:
            body = f.read()
        if folder == self.feed_dir and name.endswith(".json"):
            host, port = self.server.server_address[:2]
            body = body.replace(DEMO_ORIGIN, f"http://{host}:{port}".encode())
        return TYPES.get(os.path.splitext(name)[1], "application/octet-stream"), body

    def answer(self, with_body):
        found = self.body_for(self.path.split("?", 1)[0])
        if found is None:
            self.send_error(404)
            return
        kind, body = found
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        if with_body:
            self.wfile.write(body)

    def do_GET(self):
        self.answer(True)

    def do_HEAD(self):
        self.answer(False)


def serve(page_dir, feed_dir, port=0, extra=None, quiet=True):
    """A started server on 127.0.0.1 (its thread a daemon); .server_address gives the port."""
    handler = type("PageHandler", (Handler,), {
        "page_dir": os.path.abspath(page_dir), "feed_dir": os.path.abspath(feed_dir),
        "extra": dict(extra or {}), "quiet": quiet})
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def main():
    parser = argparse.ArgumentParser(description="Serve the page on 127.0.0.1.")
    parser.add_argument("page_dir")
    parser.add_argument("feed_dir")
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.page_dir, "index.html")):
        sys.exit(f"serve: no page in {args.page_dir} (build the web preset first)")
    server = serve(args.page_dir, args.feed_dir, args.port, quiet=False)
    host, port = server.server_address[:2]
    print(f"serving http://{host}:{port}/", flush=True)
    try:
        threading.Event().wait()
    except KeyboardInterrupt:
        pass
    server.shutdown()


if __name__ == "__main__":
    main()
