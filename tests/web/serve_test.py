#!/usr/bin/env python3
"""The page's server (hosts/web/serve.py) over real HTTP on 127.0.0.1:
types, compression when and only when it is taken, a FILE.gz beside a file,
revalidation, and nothing outside the served folder.

    python3 serve_test.py
"""

import gzip
import http.client
import os
import subprocess
import sys
import tempfile
import time
import unittest

SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'hosts', 'web', 'serve.py')

PROGRAM = bytes(range(256)) * 64  # 16 KB that compress well
SCRIPT = b'var x = 1;\n' * 200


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
        with open(os.path.join(cls.top.name, 'secret.txt'), 'wb') as f:
            f.write(b'not served')
        cls.server = subprocess.Popen([sys.executable, SERVER, '--quiet', root, '0'],
                                      stdout=subprocess.PIPE, text=True)
        url = cls.server.stdout.readline().strip()
        cls.port = int(url.rsplit(':', 1)[1].strip('/'))

    @classmethod
    def tearDownClass(cls):
        cls.server.terminate()
        cls.server.wait()
        cls.server.stdout.close()
        cls.top.cleanup()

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


if __name__ == '__main__':
    unittest.main()
