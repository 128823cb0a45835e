#!/usr/bin/env python3
"""Serves the built web page on 127.0.0.1, as a web server should send it.

    python3 serve.py [--quiet] [--idle SECONDS] DIR [PORT]
                                     (PORT 0: any free port; 8000 when none)

Each file goes with its proper type (the browser compiles ulpa.wasm while it
arrives only when it comes as application/wasm) and, to a browser that takes
it, gzip-compressed: the program shrinks to well under half. A FILE.gz beside
a file, inside the folder as the file is and no older than it, is sent as it
is. Other files up to a megabyte are compressed once and kept, a few
megabytes of them at most, the least recently sent going first; larger ones
are compressed as they are sent, piece by piece. The first line on standard
output is the address, for the scripts that start the server on a free port.

Bodies go out in pieces as they are read, so a large file takes no more memory
than a small one; a request must be complete within SECONDS (30 when not
given) of the server's waiting for it, however slowly it comes, and an answer
that the client takes nothing of for as long is given up; a path that is no
path (a NUL, bytes that are not UTF-8, no leading slash) is answered 400.
"""

import collections
import email.utils
import gzip
import http.server
import os
import sys
import threading
import time
import urllib.parse
import zlib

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
# Compressed bodies kept: of files up to KEPT_FILE bytes, KEPT_ALL bytes in all.
KEPT_FILE = 1024 * 1024
KEPT_ALL = 8 * 1024 * 1024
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
    """Gzip bodies of small files by path, each valid for one modification
    time and size, up to KEPT_ALL bytes in all, the least recently used going
    first."""

    def __init__(self, most=KEPT_ALL):
        self._lock = threading.Lock()
        self._bodies = collections.OrderedDict()
        self._size = 0
        self._most = most

    def size(self):
        with self._lock:
            return self._size

    def body(self, path, stat):
        """The gzip body of a file of up to KEPT_FILE bytes, or None when it
        has more (it may have grown since `stat`)."""
        key = (stat.st_mtime_ns, stat.st_size)
        with self._lock:
            kept = self._bodies.get(path)
            if kept and kept[0] == key:
                self._bodies.move_to_end(path)
                return kept[1]
        with open(path, 'rb') as f:
            data = f.read(KEPT_FILE + 1)
        if len(data) > KEPT_FILE:
            return None
        # mtime=0: the same bytes for the same file, every time.
        body = gzip.compress(data, compresslevel=9, mtime=0)
        with self._lock:
            old = self._bodies.pop(path, None)
            if old:
                self._size -= len(old[1])
            self._bodies[path] = (key, body)
            self._size += len(body)
            while self._size > self._most:
                _, (_, dropped) = self._bodies.popitem(last=False)
                self._size -= len(dropped)
        return body


def inside(root, full):
    """True when a resolved path is the folder served or lies below it."""
    return full == root or full.startswith(root + os.sep)


def gz_beside(root, path, stat):
    """The FILE.gz beside a file, inside the folder served and no older than
    the file, resolved, with its size; or None."""
    beside = os.path.realpath(path + '.gz')
    if not inside(root, beside):
        return None
    try:
        st = os.stat(beside)
    except OSError:
        return None
    return (beside, st.st_size) if st.st_mtime_ns >= stat.st_mtime_ns and os.path.isfile(beside) else None


class RequestReader:
    """The connection's reads, the request's line and headers among them, each
    given only what is left of the time the request has (`until`, on the
    monotonic clock; None: the socket's own timeout), so that a client that
    sends a byte now and then is let go all the same."""

    def __init__(self, sock):
        self._sock = sock
        self._buffer = bytearray()
        self.until = None

    def _more(self):
        if self.until is None:
            return self._sock.recv(CHUNK)
        left = self.until - time.monotonic()
        if left <= 0:
            raise TimeoutError('the request took longer than the limit')
        kept = self._sock.gettimeout()
        self._sock.settimeout(left)
        try:
            return self._sock.recv(CHUNK)
        finally:
            self._sock.settimeout(kept)

    def _take(self, n):
        piece = bytes(self._buffer[:n])
        del self._buffer[:n]
        return piece

    def readline(self, limit=-1):
        while True:
            end = self._buffer.find(b'\n')
            if end >= 0 and (limit < 0 or end < limit):
                return self._take(end + 1)
            if 0 <= limit <= len(self._buffer):
                return self._take(limit)
            data = self._more()
            if not data:
                return self._take(len(self._buffer))
            self._buffer += data

    def read(self, n=-1):
        while n < 0 or len(self._buffer) < n:
            data = self._more()
            if not data:
                break
            self._buffer += data
        return self._take(len(self._buffer) if n < 0 else min(n, len(self._buffer)))

    def close(self):
        pass


def handler_for(root, compressed, idle=IDLE_SECONDS):
    root = os.path.realpath(root)

    class Handler(http.server.BaseHTTPRequestHandler):
        server_version = 'ulpa-serve'
        protocol_version = 'HTTP/1.1'
        # The head and the body go out as two writes: with Nagle's algorithm
        # the body would wait for the head's acknowledgement, which the
        # browser delays by up to 40 ms.
        disable_nagle_algorithm = True
        # For each write of an answer; a request has as long in all.
        timeout = idle

        def setup(self):
            super().setup()
            self.rfile.close()
            self.rfile = RequestReader(self.connection)

        def handle_one_request(self):
            # From the moment the server waits for it, keep-alive or not.
            self.rfile.until = time.monotonic() + idle
            try:
                super().handle_one_request()
            finally:
                self.rfile.until = None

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
            return full if inside(root, full) else None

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
            # A body kept compressed, or a file read as it is sent: as it is,
            # or compressed on the way, with no length said beforehand.
            body, source, length, squeeze = None, None, 0, False
            try:
                beside = gz_beside(root, path, stat) if gzipped else None
                if gzipped and beside is None:
                    body = compressed.body(path, stat) if stat.st_size <= KEPT_FILE else None
                    if body is not None:
                        length = len(body)
                    else:
                        source, length, squeeze = open(path, 'rb'), None, True
                else:
                    name, length = beside or (path, stat.st_size)
                    source = open(name, 'rb')
            except OSError:
                self.refuse(404, send_body)
                return
            try:
                self.send_head(ext, length, gzipped, tag, stat)
                if not send_body:
                    pass
                elif body is not None:
                    self.wfile.write(body)
                elif squeeze:
                    self.send_compressed(source)
                else:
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

        def chunked(self):
            return self.request_version != 'HTTP/1.0'

        def send_compressed(self, source):
            # 31: a gzip wrapper without a name or a time, the same bytes for
            # the same file; level 6 keeps the pace of a fast network.
            squeeze = zlib.compressobj(6, zlib.DEFLATED, 31)
            while True:
                piece = source.read(CHUNK)
                out = squeeze.compress(piece) if piece else squeeze.flush()
                if out and self.chunked():
                    self.wfile.write(b'%x\r\n%s\r\n' % (len(out), out))
                elif out:
                    self.wfile.write(out)
                if not piece:
                    break
            if self.chunked():
                self.wfile.write(b'0\r\n\r\n')

        def send_head(self, ext, length, gzipped, tag, stat):
            self.send_response(200)
            self.send_header('Content-Type', TYPES.get(ext, 'application/octet-stream'))
            if length is not None:
                self.send_header('Content-Length', str(length))
            elif self.chunked():
                self.send_header('Transfer-Encoding', 'chunked')
            else:
                # HTTP/1.0 knows no chunks: the body ends with the connection.
                self.send_header('Connection', 'close')
                self.close_connection = True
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
