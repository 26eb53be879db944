#!/usr/bin/env python3
"""Serves the built site for ./run web: plain HTTP on 127.0.0.1, or HTTPS with the given
certificate on every interface, so a phone on the local network can open it (motion sensors,
the wake lock and offline play need a secure page; localhost counts as one, a LAN address not).

Served as a static host should: files that compress (the code, the page, the packed data) go
out brotli-compressed to a browser that asks for it (gzip otherwise), and files whose names
carry their content's hash (NAME.HASH.EXT) may be kept for a year; the rest are checked again
on every load, and a browser that has the current one already hears 304 Not Modified (the
offline copy's install asks for every file once more). Connections are kept open between
requests (HTTP/1.1), as a host's are.

Usage: serve.py DIR PORT [CERT KEY]   (PORT 0: any free port; the first line printed says which)
"""
import email.utils
import functools
import gzip
import http.server
import os
import re
import socket
import ssl
import sys
import threading

try:
    import brotli  # Debian's python3-brotli
except ImportError:
    brotli = None

# Types worth compressing; pictures and sounds are compressed already.
COMPRESSIBLE = {'.html', '.js', '.wasm', '.data', '.json', '.webmanifest', '.txt', '.css', '.svg'}
# NAME.<16 hex digits>.EXT: the name changes whenever the content does.
HASHED = re.compile(r'\.[0-9a-f]{16}\.[a-z0-9]+$')


class Compressed:
    """Each file's compressed forms, made once per version of the file (its size and time)."""

    def __init__(self):
        self.lock = threading.Lock()
        self.kept = {}

    def get(self, path, encoding):
        st = os.stat(path)
        key = (path, encoding)
        with self.lock:
            hit = self.kept.get(key)
            if hit and hit[0] == (st.st_size, st.st_mtime_ns):
                return hit[1]
        with open(path, 'rb') as f:
            data = f.read()
        body = brotli.compress(data, quality=9) if encoding == 'br' else gzip.compress(data, 6, mtime=0)
        with self.lock:
            self.kept[key] = ((st.st_size, st.st_mtime_ns), body)
        return body


COMPRESSED = Compressed()


def choose_encoding(accept):
    """'br', 'gzip' or None for an Accept-Encoding header (q=0 refuses a coding)."""
    offered = {}
    for part in (accept or '').split(','):
        fields = part.strip().split(';')
        name = fields[0].strip().lower()
        q = 1.0
        for f in fields[1:]:
            f = f.strip()
            if f.startswith('q='):
                try:
                    q = float(f[2:])
                except ValueError:
                    q = 0.0
        if name:
            offered[name] = q
    if brotli is not None and offered.get('br', 0) > 0:
        return 'br'
    if offered.get('gzip', 0) > 0:
        return 'gzip'
    return None


def not_modified(headers, etag, mtime):
    """True when a conditional request's validators say the browser has this version."""
    match = headers.get('If-None-Match')
    if match is not None:
        return any(tag.strip() in (etag, '*') for tag in match.split(','))
    since = headers.get('If-Modified-Since')
    if since:
        try:
            when = email.utils.parsedate_to_datetime(since)
        except (TypeError, ValueError, IndexError, OverflowError):
            return False
        if when is not None and when.tzinfo is not None:
            return int(mtime) <= when.timestamp()
    return False


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      '.wasm': 'application/wasm', '.webmanifest': 'application/manifest+json',
                      '.js': 'text/javascript', '.data': 'application/octet-stream',
                      '.ogg': 'audio/ogg', '.jpg': 'image/jpeg'}

    def log_message(self, fmt, *args):
        if os.environ.get('TILT_SERVE_QUIET') != '1':
            super().log_message(fmt, *args)

    def end_headers(self):
        name = self.path.split('?', 1)[0]
        if HASHED.search(name):
            self.send_header('Cache-Control', 'public, max-age=31536000, immutable')
        else:
            self.send_header('Cache-Control', 'no-cache')
        super().end_headers()

    def send_head(self):
        path = self.translate_path(self.path)
        ext = os.path.splitext(path)[1].lower()
        encoding = choose_encoding(self.headers.get('Accept-Encoding'))
        if (self.command not in ('GET', 'HEAD') or ext not in COMPRESSIBLE or encoding is None
                or not os.path.isfile(path) or self.headers.get('Range')):
            return super().send_head()
        try:
            st = os.stat(path)
            body = COMPRESSED.get(path, encoding)
        except OSError:
            self.send_error(404, 'File not found')
            return None
        # One validator per version of the file and coding: its size, time and the coding.
        etag = '"%x-%x-%s"' % (st.st_size, st.st_mtime_ns, encoding)
        if not_modified(self.headers, etag, st.st_mtime):
            self.send_response(304)
            self.send_header('ETag', etag)
            self.send_header('Vary', 'Accept-Encoding')
            self.end_headers()
            return None
        self.send_response(200)
        self.send_header('Content-Type', self.guess_type(path))
        self.send_header('ETag', etag)
        self.send_header('Last-Modified', self.date_time_string(int(st.st_mtime)))
        self.send_header('Content-Encoding', encoding)
        self.send_header('Content-Length', str(len(body)))
        self.send_header('Vary', 'Accept-Encoding')
        self.end_headers()
        if self.command == 'GET':
            self.wfile.write(body)
        return None


def lan_addresses():
    """This machine's addresses a phone on the same network may reach."""
    found = set()
    try:
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
            s.connect(('192.0.2.1', 9))  # no packet is sent: this only picks the outgoing interface
            found.add(s.getsockname()[0])
    except OSError:
        pass
    return sorted(a for a in found if not a.startswith('127.'))


def main():
    if len(sys.argv) not in (3, 5):
        sys.exit(__doc__)
    folder, port = sys.argv[1], int(sys.argv[2])
    secure = len(sys.argv) == 5
    handler = functools.partial(Handler, directory=folder)
    server = http.server.ThreadingHTTPServer(('0.0.0.0' if secure else '127.0.0.1', port), handler)
    port = server.server_address[1]
    if secure:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[3], sys.argv[4])
        server.socket = context.wrap_socket(server.socket, server_side=True)
        print(f'Tiltball is served at https://localhost:{port}/ and, for a phone on this network, at:')
        for a in lan_addresses() or ['(no network address found)']:
            print(f'  https://{a}:{port}/')
        print('The certificate is self-signed: the phone\'s browser asks once to accept it. Ctrl-C stops it.')
    else:
        print(f'Tiltball is served at http://127.0.0.1:{port}/ (Ctrl-C stops it)')
    if brotli is None:
        print('(python3-brotli is not installed: compressed files go out as gzip)')
    sys.stdout.flush()
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == '__main__':
    main()
