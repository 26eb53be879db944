#!/usr/bin/env python3
"""web/serve.py as a browser meets it: compressed where the browser asks, the same answer checked
again with a validator gets 304 Not Modified (the offline copy's install asks for every file once
more), one kept-open connection carries several requests, and only hashed names may be kept.

Usage: serve_test.py   (python3 -m unittest works too)
"""
import gzip
import http.client
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SERVE = os.path.join(HERE, '..', '..', 'web', 'serve.py')


class ServeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        cls.code = b'(function () { "the game\'s code"; })();\n' * 200
        with open(os.path.join(cls.dir.name, 'tiltball.js'), 'wb') as f:
            f.write(cls.code)
        with open(os.path.join(cls.dir.name, 'later.0123456789abcdef.bin'), 'wb') as f:
            f.write(os.urandom(3000))
        cls.server = subprocess.Popen([sys.executable, SERVE, cls.dir.name, '0'], stdout=subprocess.PIPE,
                                      env={**os.environ, 'TILT_SERVE_QUIET': '1'})
        first = cls.server.stdout.readline().decode()  # "... http://127.0.0.1:PORT/ ..."
        cls.port = int(first.split('http://127.0.0.1:')[1].split('/')[0])

    @classmethod
    def tearDownClass(cls):
        cls.server.terminate()
        cls.server.wait(10)
        cls.server.stdout.close()
        cls.dir.cleanup()

    def connect(self):
        return http.client.HTTPConnection('127.0.0.1', self.port, timeout=10)

    def get(self, conn, path, **headers):
        conn.request('GET', path, headers=headers)
        r = conn.getresponse()
        return r, r.read()

    def test_compressed_answers_are_checked_again_with_their_validator(self):
        conn = self.connect()
        r, body = self.get(conn, '/tiltball.js', **{'Accept-Encoding': 'gzip'})
        self.assertEqual(r.status, 200)
        self.assertEqual(r.getheader('Content-Encoding'), 'gzip')
        self.assertEqual(gzip.decompress(body), self.code)
        self.assertEqual(r.getheader('Cache-Control'), 'no-cache')
        etag, modified = r.getheader('ETag'), r.getheader('Last-Modified')
        self.assertTrue(etag and modified)
        cases = [
            ({'If-None-Match': etag}, 304),
            ({'If-None-Match': '"other", ' + etag}, 304),
            ({'If-None-Match': '"other"'}, 200),
            ({'If-Modified-Since': modified}, 304),
            ({'If-Modified-Since': 'Thu, 01 Jan 1970 00:00:00 GMT'}, 200),
            ({'If-Modified-Since': 'not a date'}, 200),
        ]
        for headers, status in cases:
            with self.subTest(headers=headers):
                r, body = self.get(conn, '/tiltball.js', **{'Accept-Encoding': 'gzip', **headers})
                self.assertEqual(r.status, status)
                self.assertEqual(body == b'', status == 304)
        # The same file without compression is another answer: the compressed one's tag is not its.
        r, body = self.get(conn, '/tiltball.js', **{'If-None-Match': etag})
        self.assertEqual((r.status, body), (200, self.code))
        conn.close()

    def test_one_connection_carries_every_request(self):
        conn = self.connect()
        for path, encoding in [('/tiltball.js', 'gzip'), ('/later.0123456789abcdef.bin', 'gzip'), ('/tiltball.js', 'identity')]:
            r, _ = self.get(conn, path, **{'Accept-Encoding': encoding})
            self.assertEqual((r.status, r.version), (200, 11))
            self.assertFalse(r.will_close, path)
        conn.close()

    def test_only_hashed_names_may_be_kept(self):
        conn = self.connect()
        r, body = self.get(conn, '/later.0123456789abcdef.bin', **{'Accept-Encoding': 'br, gzip'})
        self.assertEqual(r.status, 200)
        self.assertIsNone(r.getheader('Content-Encoding'))  # its pictures and sounds are compressed already
        self.assertEqual(len(body), 3000)
        self.assertEqual(r.getheader('Cache-Control'), 'public, max-age=31536000, immutable')
        conn.close()


if __name__ == '__main__':
    unittest.main()
