#!/usr/bin/env python3
"""Serves the built site for ./run web: plain HTTP on 127.0.0.1, or HTTPS with the given
certificate on every interface, so a phone on the local network can open it (motion sensors,
the wake lock and offline play need a secure page; localhost counts as one, a LAN address not).

Usage: serve.py DIR PORT [CERT KEY]
"""
import functools
import http.server
import socket
import ssl
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      '.wasm': 'application/wasm', '.webmanifest': 'application/manifest+json',
                      '.js': 'text/javascript', '.data': 'application/octet-stream'}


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
    sys.stdout.flush()
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == '__main__':
    main()
