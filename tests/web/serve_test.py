#!/usr/bin/env python3
"""The page's server (hosts/web/serve.py) over real HTTP on 127.0.0.1:
types, compression when and only when it is taken, a FILE.gz beside a file
(and never one from outside the served folder), revalidation, nothing outside
the served folder, 400 for what is no path, a listen backlog in the hundreds,
idle and slow requests closed at the limit, and large files sent, compressed
or not, without being held in memory.

    python3 serve_test.py
"""

import gzip
import http.client
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'hosts', 'web', 'serve.py')

PROGRAM = bytes(range(256)) * 64  # 16 KB that compress well
SCRIPT = b'var x = 1;\n' * 200
SECRET = b'a secret from outside the folder\n' * 20
BIG = 256 * 1024 * 1024


def start(root, *options):
    server = subprocess.Popen([sys.executable, SERVER, '--quiet', *options, root, '0'],
                              stdout=subprocess.PIPE, text=True)
    url = server.stdout.readline().strip()
    if not url:
        server.wait()
        raise RuntimeError(f'serve.py {" ".join(options)} did not start')
    return server, int(url.rsplit(':', 1)[1].strip('/'))


def stop(server):
    server.terminate()
    server.wait()
    server.stdout.close()


def raw_request(port, data, wait=10):
    """What the server answers to `data` before it closes the connection."""
    with socket.create_connection(('127.0.0.1', port), timeout=wait) as s:
        s.sendall(data)
        answer = b''
        while True:
            piece = s.recv(65536)
            if not piece:
                return answer
            answer += piece


class Served(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.top = tempfile.TemporaryDirectory()
        root = os.path.join(cls.top.name, 'web')
        os.makedirs(os.path.join(root, 'sub'))
        files = {
            'index.html': b'<!doctype html><title>t</title>' + b' ' * 400,
            'ulpa.js': SCRIPT,
            'ulpa.wasm': PROGRAM,
            'small.js': b'1;',
            'sub/index.html': b'<p>sub</p>',
            'pre.js': b'// the plain file\n' * 40,
        }
        for name, body in files.items():
            with open(os.path.join(root, name), 'wb') as f:
                f.write(body)
        # A compressed copy beside a file, newer than it: sent as it is.
        with open(os.path.join(root, 'pre.js.gz'), 'wb') as f:
            f.write(gzip.compress(b'// the compressed copy\n'))
        later = time.time() + 5
        os.utime(os.path.join(root, 'pre.js.gz'), (later, later))
        # Large and all zeros, without taking the disk's room.
        with open(os.path.join(root, 'big.bin'), 'wb') as f:
            f.truncate(BIG)
        with open(os.path.join(cls.top.name, 'secret.txt'), 'wb') as f:
            f.write(b'not served')
        # A compressed copy beside a file that is a link: out of the folder,
        # and within it.
        with open(os.path.join(cls.top.name, 'secret.gz'), 'wb') as f:
            f.write(gzip.compress(SECRET))
        with open(os.path.join(root, 'sub', 'inner.gz'), 'wb') as f:
            f.write(gzip.compress(b'// the copy within the folder\n'))
        for name, target in [('linked.js', os.path.join('..', 'secret.gz')),
                             ('inner.js', os.path.join('sub', 'inner.gz'))]:
            with open(os.path.join(root, name), 'wb') as f:
                f.write(SCRIPT)
            os.symlink(target, os.path.join(root, name + '.gz'))
            os.utime(os.path.join(root, name + '.gz'), (later, later))
        cls.addClassCleanup(cls.top.cleanup)
        cls.server, cls.port = start(root)
        cls.addClassCleanup(stop, cls.server)
        cls.impatient, cls.impatient_port = start(root, '--idle', '1')
        cls.addClassCleanup(stop, cls.impatient)

    def get(self, path, method='GET', **headers):
        c = http.client.HTTPConnection('127.0.0.1', self.port, timeout=10)
        c.request(method, path, headers=headers)
        r = c.getresponse()
        body = r.read()
        c.close()
        return r, body

    def test_each_file_has_its_type_and_gzip_when_taken(self):
        cases = [
            ('/', 'text/html; charset=utf-8'),
            ('/index.html', 'text/html; charset=utf-8'),
            ('/ulpa.js', 'text/javascript; charset=utf-8'),
            ('/ulpa.wasm', 'application/wasm'),
        ]
        for path, kind in cases:
            with self.subTest(path=path):
                r, body = self.get(path, **{'Accept-Encoding': 'gzip, deflate, br'})
                self.assertEqual(r.status, 200)
                self.assertEqual(r.getheader('Content-Type'), kind)
                self.assertEqual(r.getheader('Content-Encoding'), 'gzip')
                self.assertEqual(int(r.getheader('Content-Length')), len(body))
                _, plain = self.get(path)
                self.assertEqual(gzip.decompress(body), plain)
        _, wasm = self.get('/ulpa.wasm', **{'Accept-Encoding': 'gzip'})
        self.assertLess(len(wasm), len(PROGRAM) // 4)

    def test_compression_only_for_a_client_that_takes_it(self):
        for header, compressed in [(None, False), ('identity', False), ('gzip;q=0', False),
                                   ('br, gzip;q=0.5', True), ('*', True), ('GZIP', True)]:
            with self.subTest(accept=header):
                r, body = self.get('/ulpa.js', **({'Accept-Encoding': header} if header else {}))
                self.assertEqual(r.getheader('Content-Encoding') == 'gzip', compressed)
                self.assertEqual(gzip.decompress(body) if compressed else body, SCRIPT)
                self.assertEqual(r.getheader('Vary'), 'Accept-Encoding')

    def test_tiny_files_go_as_they_are(self):
        r, body = self.get('/small.js', **{'Accept-Encoding': 'gzip'})
        self.assertIsNone(r.getheader('Content-Encoding'))
        self.assertEqual(body, b'1;')

    def test_a_newer_gz_beside_the_file_is_sent(self):
        r, body = self.get('/pre.js', **{'Accept-Encoding': 'gzip'})
        self.assertEqual(gzip.decompress(body), b'// the compressed copy\n')
        r, body = self.get('/pre.js')
        self.assertEqual(body, b'// the plain file\n' * 40)

    def test_a_gz_beside_the_file_is_taken_only_from_within_the_folder(self):
        # path, what the compressed body holds
        cases = [
            ('/linked.js', SCRIPT),   # the link leaves the folder: the file itself, compressed
            ('/inner.js', b'// the copy within the folder\n'),
        ]
        for path, expected in cases:
            with self.subTest(path=path):
                r, body = self.get(path, **{'Accept-Encoding': 'gzip'})
                self.assertEqual(r.status, 200)
                self.assertEqual(r.getheader('Content-Encoding'), 'gzip')
                self.assertEqual(gzip.decompress(body), expected)
                self.assertNotIn(b'secret', gzip.decompress(body))

    def test_revalidation_answers_304_for_the_same_file(self):
        r, _ = self.get('/ulpa.wasm', **{'Accept-Encoding': 'gzip'})
        tag = r.getheader('ETag')
        self.assertEqual(r.getheader('Cache-Control'), 'no-cache')
        again, body = self.get('/ulpa.wasm', **{'Accept-Encoding': 'gzip', 'If-None-Match': tag})
        self.assertEqual((again.status, body), (304, b''))
        # The compressed and the plain body are different entities.
        plain, _ = self.get('/ulpa.wasm', **{'If-None-Match': tag})
        self.assertEqual(plain.status, 200)

    def test_head_sends_no_body(self):
        r, body = self.get('/ulpa.js', method='HEAD')
        self.assertEqual((r.status, body), (200, b''))
        self.assertEqual(int(r.getheader('Content-Length')), len(SCRIPT))

    def test_refusals(self):
        cases = [
            ('/missing.wasm', 404),
            ('/../secret.txt', 403),
            ('/%2e%2e/secret.txt', 403),
            ('/sub', 301),
            ('/sub/', 200),
        ]
        for path, status in cases:
            with self.subTest(path=path):
                r, body = self.get(path)
                self.assertEqual(r.status, status)
                self.assertNotIn(b'not served', body)
        r, _ = self.get('/sub')
        self.assertEqual(r.getheader('Location'), '/sub/')

    def test_what_is_no_path_is_400_and_the_connection_goes_on(self):
        for path in ['/%00', '/sub/%00index.html', '/%ff', '/index.html%00.png']:
            with self.subTest(path=path):
                r, body = self.get(path)
                self.assertEqual(r.status, 400)
        # Without a leading slash, and a second request on the same connection.
        answer = raw_request(self.port, b'GET index.html HTTP/1.1\r\nHost: x\r\n\r\n'
                                        b'GET /small.js HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n')
        self.assertTrue(answer.startswith(b'HTTP/1.1 400 '), answer[:80])
        self.assertIn(b'HTTP/1.1 200 OK', answer)
        self.assertTrue(answer.endswith(b'1;'))

    def test_the_listen_backlog_is_in_the_hundreds(self):
        if shutil.which('ss') is None:
            self.skipTest('ss is not installed')
        out = subprocess.run(['ss', '-ltnH', f'sport = :{self.port}'], capture_output=True, text=True).stdout
        # State, Recv-Q, Send-Q: for a listening socket Send-Q is its backlog.
        fields = out.split()
        self.assertGreaterEqual(len(fields), 3, out)
        self.assertGreaterEqual(int(fields[2]), 256, out)

    def test_idle_connections_are_closed(self):
        cases = [('nothing sent', b''), ('half a request', b'GET /index.html HTTP/1.1\r\nHost:')]
        for what, data in cases:
            with self.subTest(what):
                # The connection ends from the server's side, long before the client's own limit.
                self.assertEqual(raw_request(self.impatient_port, data, wait=20), b'')
        # A connection that goes on asking is served.
        answer = raw_request(self.impatient_port, b'GET /small.js HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n')
        self.assertTrue(answer.endswith(b'1;'))

    def test_a_request_that_comes_slowly_is_closed_at_the_limit(self):
        # A header line every 0.2 s, never idle for long, for 6 s: the server
        # (its limit 1 s) must end the connection long before the request
        # would end, and answer nothing.
        lines = [b'GET /small.js HTTP/1.1\r\n'] + [b'X-Slow-%d: 1\r\n' % i for i in range(30)] + [b'\r\n']
        answer, closed_at = b'', None
        with socket.create_connection(('127.0.0.1', self.impatient_port), timeout=10) as s:
            s.settimeout(0.2)
            for i, line in enumerate(lines):
                try:
                    s.sendall(line)
                    piece = s.recv(65536)
                except socket.timeout:
                    continue
                except (BrokenPipeError, ConnectionResetError):
                    closed_at = i
                    break
                answer += piece
                if not piece:
                    closed_at = i
                    break
        self.assertEqual(answer, b'')
        self.assertIsNotNone(closed_at, 'the server waited for the whole request')
        self.assertLess(closed_at, len(lines) - 5)

    def test_a_large_file_is_sent_without_being_held_in_memory(self):
        c = http.client.HTTPConnection('127.0.0.1', self.port, timeout=60)
        c.request('GET', '/big.bin')
        r = c.getresponse()
        self.assertEqual(int(r.getheader('Content-Length')), BIG)
        got = 0
        while True:
            piece = r.read(1 << 20)
            if not piece:
                break
            self.assertEqual(piece.count(0), len(piece))
            got += len(piece)
        c.close()
        self.assertEqual(got, BIG)
        with open(f'/proc/{self.server.pid}/status') as f:
            peak = int(re.search(r'VmHWM:\s+(\d+) kB', f.read()).group(1)) * 1024
        self.assertLess(peak, BIG // 4)


class Memory(unittest.TestCase):
    """Large and many files that do not compress, sent compressed, each test
    by a server of its own, whose peak memory is its own."""

    LARGE = 48 * 1024 * 1024
    SMALL = 1000 * 1000
    MANY = 24

    @classmethod
    def setUpClass(cls):
        cls.top = tempfile.TemporaryDirectory()
        cls.addClassCleanup(cls.top.cleanup)
        root = cls.top.name
        with open(os.path.join(root, 'index.html'), 'wb') as f:
            f.write(b'<!doctype html><title>t</title>' + b' ' * 400)
        # A random megabyte over and over: deflate looks back 32 KB only, so
        # nothing of it compresses.
        block = os.urandom(1024 * 1024)
        with open(os.path.join(root, 'large.txt'), 'wb') as f:
            for _ in range(cls.LARGE // len(block)):
                f.write(block)
        # Larger than what is kept compressed, smaller than what shows in memory.
        with open(os.path.join(root, 'medium.txt'), 'wb') as f:
            f.write(block * 2)
        for i in range(cls.MANY):
            with open(os.path.join(root, f'small{i}.txt'), 'wb') as f:
                f.write(os.urandom(cls.SMALL))

    def setUp(self):
        self.server, self.port = start(self.top.name)
        self.addCleanup(stop, self.server)

    def peak(self):
        with open(f'/proc/{self.server.pid}/status') as f:
            return int(re.search(r'VmHWM:\s+(\d+) kB', f.read()).group(1)) * 1024

    def fetch(self, path):
        """The body's length after gunzip, read and inflated in pieces."""
        c = http.client.HTTPConnection('127.0.0.1', self.port, timeout=60)
        c.request('GET', path, headers={'Accept-Encoding': 'gzip'})
        r = c.getresponse()
        self.assertEqual(r.status, 200)
        self.assertEqual(r.getheader('Content-Encoding'), 'gzip')
        inflate = zlib.decompressobj(31)
        size = 0
        while piece := r.read(1 << 20):
            size += len(inflate.decompress(piece))
        size += len(inflate.flush())
        c.close()
        return size

    def test_compressed_bodies_stay_within_a_bound(self):
        # Everything a first request brings (the modules, the threads) is
        # in the figure before.
        self.fetch('/index.html')
        before = self.peak()
        for _ in range(2):
            self.assertEqual(self.fetch('/large.txt'), self.LARGE)
        for i in range(self.MANY):
            self.assertEqual(self.fetch(f'/small{i}.txt'), self.SMALL)
        grown = self.peak() - before
        print(f'peak memory {grown / 2**20:.1f} MiB more', file=sys.stderr)
        # The kept bodies (8 MB at most), a few pieces in flight and what the
        # interpreter's allocator holds on to (12 to 21 MiB, by the Python
        # build); whole bodies kept would be twice the large file and all the
        # small ones, over 70 MiB.
        self.assertLess(grown, 40 * 1024 * 1024, f'{grown} bytes more at the peak')

    def test_a_large_compressed_body_comes_in_pieces(self):
        c = http.client.HTTPConnection('127.0.0.1', self.port, timeout=60)
        with open(os.path.join(self.top.name, 'medium.txt'), 'rb') as f:
            medium = f.read()
        c.request('GET', '/medium.txt', headers={'Accept-Encoding': 'gzip'})
        r = c.getresponse()
        self.assertEqual(r.getheader('Transfer-Encoding'), 'chunked')
        self.assertIsNone(r.getheader('Content-Length'))
        self.assertEqual(gzip.decompress(r.read()), medium)
        # HEAD says the same and sends nothing.
        c.request('HEAD', '/medium.txt', headers={'Accept-Encoding': 'gzip'})
        r = c.getresponse()
        self.assertEqual((r.getheader('Transfer-Encoding'), r.read()), ('chunked', b''))
        c.close()
        # HTTP/1.0 has no chunks: the body ends with the connection.
        answer = raw_request(self.port, b'GET /medium.txt HTTP/1.0\r\nAccept-Encoding: gzip\r\n\r\n')
        head, _, body = answer.partition(b'\r\n\r\n')
        self.assertIn(b'Content-Encoding: gzip', head)
        self.assertNotIn(b'Content-Length', head)
        self.assertEqual(gzip.decompress(body), medium)


if __name__ == '__main__':
    unittest.main()
