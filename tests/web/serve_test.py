#!/usr/bin/env python3
"""The page's server (hosts/web/serve.py) over real HTTP on 127.0.0.1:
types, compression when and only when it is taken, a FILE.gz beside a file,
revalidation, nothing outside the served folder, 400 for what is no path, a
listen backlog in the hundreds, idle connections closed and large files sent
without being held in memory.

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

SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'hosts', 'web', 'serve.py')

PROGRAM = bytes(range(256)) * 64  # 16 KB that compress well
SCRIPT = b'var x = 1;\n' * 200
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


if __name__ == '__main__':
    unittest.main()
