#!/usr/bin/env python3
"""Serves the built web page on 127.0.0.1, as a web server should send it.

    python3 serve.py [--quiet] [--idle SECONDS] DIR [PORT]
                                     (PORT 0: any free port; 8000 when none)

Each file goes with its proper type (the browser compiles ulpa.wasm while it
arrives only when it comes as application/wasm) and, to a browser that takes
it, gzip-compressed: the program shrinks to well under half. A FILE.gz beside
a file and no older than it is sent as it is; other files are compressed once
and kept in memory until they change. The first line on standard output is the
address, for the scripts that start the server on a free port.

Bodies go out in pieces as they are read, so a large file takes no more memory
than a small one; a connection that sends nothing for SECONDS (30 when not
given) is closed, and a path that is no path (a NUL, bytes that are not UTF-8,
no leading slash) is answered 400.
"""

import email.utils
import gzip
import http.server
import io
import os
import shutil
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
CHUNK = 64 * 1024
# Connections the system holds for the server before it takes them: a page
# load opens a few dozen at once, and a burst of hundreds must not wait for
# the client's retry of a dropped connection.
BACKLOG = 512
IDLE_SECONDS = 30


class BadPath(ValueError):
    """A request path that names no file at all."""


class Server(http.server.ThreadingHTTPServer):
    request_queue_size = BACKLOG
    daemon_threads = True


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
        out = io.BytesIO()
        # mtime=0: the same bytes for the same file, every time.
        with open(path, 'rb') as f, gzip.GzipFile(fileobj=out, mode='wb', compresslevel=9, mtime=0) as z:
            shutil.copyfileobj(f, z, CHUNK)
        data = out.getvalue()
        with self._lock:
            self._bodies[path] = (key, data)
        return data


def gz_beside(path, stat):
    """The FILE.gz beside a file and no older than it, with its size, or None."""
    beside = path + '.gz'
    try:
        st = os.stat(beside)
    except OSError:
        return None
    return (beside, st.st_size) if st.st_mtime_ns >= stat.st_mtime_ns and os.path.isfile(beside) else None


def handler_for(root, compressed, idle=IDLE_SECONDS):
    root = os.path.realpath(root)

    class Handler(http.server.BaseHTTPRequestHandler):
        server_version = 'ulpa-serve'
        protocol_version = 'HTTP/1.1'
        # The head and the body go out as two writes: with Nagle's algorithm
        # the body would wait for the head's acknowledgement, which the
        # browser delays by up to 40 ms.
        disable_nagle_algorithm = True
        # Also while a request is read: a client that stops half-way is let go.
        timeout = idle

        def do_GET(self):
            self.answer(send_body=True)

        def do_HEAD(self):
            self.answer(send_body=False)

        def local_path(self):
            path = self.path.split('?', 1)[0].split('#', 1)[0]
            if not path.startswith('/'):
                raise BadPath(path)
            try:
                path = urllib.parse.unquote(path, errors='strict')
            except UnicodeDecodeError as e:
                raise BadPath(path) from e
            if '\0' in path:
                raise BadPath(path)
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
            try:
                path = self.local_path()
            except BadPath:
                self.refuse(400, send_body)
                return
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
            # A file in memory (compressed here) or one read as it is sent.
            body, source, length = None, None, 0
            try:
                beside = gz_beside(path, stat) if gzipped else None
                if gzipped and beside is None:
                    body = compressed.body(path, stat)
                    length = len(body)
                else:
                    name, length = beside or (path, stat.st_size)
                    source = open(name, 'rb')
            except OSError:
                self.refuse(404, send_body)
                return
            try:
                self.send_head(ext, length, gzipped, tag, stat)
                if send_body and body is not None:
                    self.wfile.write(body)
                elif send_body:
                    self.send_file(source, length)
            finally:
                if source is not None:
                    source.close()

        def send_file(self, source, length):
            left = length
            while left > 0:
                piece = source.read(min(CHUNK, left))
                if not piece:
                    # The file shrank while it was sent: the length said cannot be kept.
                    self.close_connection = True
                    return
                self.wfile.write(piece)
                left -= len(piece)

        def send_head(self, ext, length, gzipped, tag, stat):
            self.send_response(200)
            self.send_header('Content-Type', TYPES.get(ext, 'application/octet-stream'))
            self.send_header('Content-Length', str(length))
            if gzipped:
                self.send_header('Content-Encoding', 'gzip')
            if ext in COMPRESSIBLE:
                self.send_header('Vary', 'Accept-Encoding')
            self.send_header('Cache-Control', 'no-cache')
            self.send_header('ETag', tag)
            self.send_header('Last-Modified', email.utils.formatdate(stat.st_mtime, usegmt=True))
            self.send_header('X-Content-Type-Options', 'nosniff')
            self.end_headers()

        def log_message(self, format, *args):
            if not self.server.quiet:
                super().log_message(format, *args)

    return Handler


def main(argv):
    args = [a for a in argv[1:] if a != '--quiet']
    idle = IDLE_SECONDS
    if len(args) >= 2 and args[0] == '--idle':
        try:
            idle = float(args[1])
        except ValueError:
            idle = 0
        if not idle > 0:
            print(f'serve.py: not a number of seconds: {args[1]}', file=sys.stderr)
            return 2
        args = args[2:]
    if len(args) not in (1, 2):
        print('usage: serve.py [--quiet] [--idle SECONDS] DIR [PORT]', file=sys.stderr)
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
    server = Server(('127.0.0.1', port), handler_for(root, Compressed(), idle))
    server.quiet = '--quiet' in argv[1:]
    print(f'http://127.0.0.1:{server.server_address[1]}/', flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
