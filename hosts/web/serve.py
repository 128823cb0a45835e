#!/usr/bin/env python3
"""Serves the built web page on 127.0.0.1, as a web server should send it.

    python3 serve.py DIR [PORT]      (PORT 0: any free port; 8000 when none)

Each file goes with its proper type (the browser compiles ulpa.wasm while it
arrives only when it comes as application/wasm) and, to a browser that takes
it, gzip-compressed: the program shrinks to well under half. A FILE.gz beside
a file and no older than it is sent as it is; other files are compressed once
and kept in memory until they change. The first line on standard output is the
address, for the scripts that start the server on a free port.
"""

import email.utils
import gzip
import http.server
import os
import sys
import threading
import urllib.parse

TYPES = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.wasm': 'application/wasm',
    '.json': 'application/json',
    '.txt': 'text/plain; charset=utf-8',
    '.png': 'image/png',
    '.svg': 'image/svg+xml',
    '.ico': 'image/x-icon',
}
# Compressed already, or too small to gain: sent as they are.
COMPRESSIBLE = {'.html', '.js', '.css', '.wasm', '.json', '.txt', '.svg'}
SMALLEST = 256


def accepts_gzip(header):
    """True when an Accept-Encoding header takes gzip (a q of 0 refuses it)."""
    for part in (header or '').split(','):
        name, _, params = part.strip().partition(';')
        if name.strip().lower() not in ('gzip', '*'):
            continue
        q = params.strip()
        if q.startswith('q='):
            try:
                return float(q[2:]) > 0
            except ValueError:
                return False
        return True
    return False


class Compressed:
    """Gzip bodies by path, each valid for one modification time and size."""

    def __init__(self):
        self._lock = threading.Lock()
        self._bodies = {}

    def body(self, path, stat):
        key = (stat.st_mtime_ns, stat.st_size)
        with self._lock:
            kept = self._bodies.get(path)
            if kept and kept[0] == key:
                return kept[1]
        beside = path + '.gz'
        try:
            if os.stat(beside).st_mtime_ns >= stat.st_mtime_ns:
                with open(beside, 'rb') as f:
                    data = f.read()
            else:
                data = None
        except OSError:
            data = None
        if data is None:
            with open(path, 'rb') as f:
                # mtime=0: the same bytes for the same file, every time.
                data = gzip.compress(f.read(), compresslevel=9, mtime=0)
        with self._lock:
            self._bodies[path] = (key, data)
        return data


def handler_for(root, compressed):
    root = os.path.realpath(root)

    class Handler(http.server.BaseHTTPRequestHandler):
        server_version = 'ulpa-serve'
        protocol_version = 'HTTP/1.1'
        # The head and the body go out as two writes: with Nagle's algorithm
        # the body would wait for the head's acknowledgement, which the
        # browser delays by up to 40 ms.
        disable_nagle_algorithm = True

        def do_GET(self):
            self.answer(send_body=True)

        def do_HEAD(self):
            self.answer(send_body=False)

        def local_path(self):
            path = self.path.split('?', 1)[0].split('#', 1)[0]
            path = urllib.parse.unquote(path)
            if path.endswith('/'):
                path += 'index.html'
            full = os.path.realpath(os.path.join(root, path.lstrip('/')))
            if full != root and not full.startswith(root + os.sep):
                return None
            return full

        def refuse(self, code, send_body):
            text = f'{code} {http.server.BaseHTTPRequestHandler.responses[code][0]}\n'.encode()
            self.send_response(code)
            self.send_header('Content-Type', 'text/plain; charset=utf-8')
            self.send_header('Content-Length', str(len(text)))
            self.end_headers()
            if send_body:
                self.wfile.write(text)

        def answer(self, send_body):
            path = self.local_path()
            if path is None:
                self.refuse(403, send_body)
                return
            try:
                stat = os.stat(path)
            except OSError:
                stat = None
            if stat is not None and os.path.isdir(path):
                # A folder without its slash: where relative links would break.
                self.send_response(301)
                self.send_header('Location', self.path.split('?', 1)[0] + '/')
                self.send_header('Content-Length', '0')
                self.end_headers()
                return
            if stat is None or not os.path.isfile(path):
                self.refuse(404, send_body)
                return
            ext = os.path.splitext(path)[1].lower()
            gzipped = (ext in COMPRESSIBLE and stat.st_size >= SMALLEST
                       and accepts_gzip(self.headers.get('Accept-Encoding')))
            tag = f'"{stat.st_mtime_ns:x}-{stat.st_size:x}{"-gz" if gzipped else ""}"'
            # Asked again each time, so that a new build shows at the next reload.
            if self.headers.get('If-None-Match') == tag:
                self.send_response(304)
                self.send_header('ETag', tag)
                self.send_header('Cache-Control', 'no-cache')
                self.end_headers()
                return
            try:
                if gzipped:
                    body = compressed.body(path, stat)
                else:
                    with open(path, 'rb') as f:
                        body = f.read()
            except OSError:
                self.refuse(404, send_body)
                return
            self.send_response(200)
            self.send_header('Content-Type', TYPES.get(ext, 'application/octet-stream'))
            self.send_header('Content-Length', str(len(body)))
            if gzipped:
                self.send_header('Content-Encoding', 'gzip')
            if ext in COMPRESSIBLE:
                self.send_header('Vary', 'Accept-Encoding')
            self.send_header('Cache-Control', 'no-cache')
            self.send_header('ETag', tag)
            self.send_header('Last-Modified', email.utils.formatdate(stat.st_mtime, usegmt=True))
            self.send_header('X-Content-Type-Options', 'nosniff')
            self.end_headers()
            if send_body:
                self.wfile.write(body)

        def log_message(self, format, *args):
            if not self.server.quiet:
                super().log_message(format, *args)

    return Handler


def main(argv):
    args = [a for a in argv[1:] if a != '--quiet']
    if len(args) not in (1, 2):
        print('usage: serve.py [--quiet] DIR [PORT]', file=sys.stderr)
        return 2
    root = args[0]
    if not os.path.isfile(os.path.join(root, 'index.html')):
        print(f'serve.py: {root} holds no index.html', file=sys.stderr)
        return 1
    try:
        port = int(args[1]) if len(args) == 2 else 8000
    except ValueError:
        print(f'serve.py: not a port: {args[1]}', file=sys.stderr)
        return 2
    server = http.server.ThreadingHTTPServer(('127.0.0.1', port), handler_for(root, Compressed()))
    server.daemon_threads = True
    server.quiet = '--quiet' in argv[1:]
    print(f'http://127.0.0.1:{server.server_address[1]}/', flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
