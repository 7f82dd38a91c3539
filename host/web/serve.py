#!/usr/bin/env python3
"""Serves the web build (this file's folder, or --dir) on 127.0.0.1 only.

    serve.py [--port N] [--dir DIR] [--isolated]     N = 0 picks a free port

Prints "serving http://127.0.0.1:PORT/" once it listens. The game needs the
right type for .wasm (the browser compiles it while it downloads) and fresh
copies after a rebuild (no caching). --isolated makes the page
cross-origin isolated (COOP and COEP headers): its clock then counts in
microseconds instead of tenths of a millisecond (bench/web_frame_times.mjs).
"""
import argparse
import functools
import http.server
import os
import sys

TYPES = {
    ".wasm": "application/wasm",
    ".js": "text/javascript",
    ".data": "application/octet-stream",
    ".html": "text/html; charset=utf-8",
    ".png": "image/png",
}


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}

    isolated = False

    def end_headers(self):
        if self.isolated:
            self.send_header("Cross-Origin-Opener-Policy", "same-origin")
            self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        self.send_header("Cache-Control", "no-store")
        self.send_header("X-Content-Type-Options", "nosniff")
        super().end_headers()

    def log_message(self, fmt, *args):
        if os.environ.get("DS_SERVE_LOG"):
            super().log_message(fmt, *args)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("--dir", default=os.path.dirname(os.path.abspath(__file__)))
    parser.add_argument("--isolated", action="store_true")
    args = parser.parse_args()
    Handler.isolated = args.isolated
    if not os.path.isfile(os.path.join(args.dir, "game.wasm")):
        sys.exit(f"serve: no web build in {args.dir} (game.wasm is missing)")
    handler = functools.partial(Handler, directory=args.dir)
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), handler)
    except OSError as e:
        sys.exit(f"serve: cannot listen on 127.0.0.1:{args.port}: {e.strerror}")
    print(f"serving http://127.0.0.1:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
