#!/usr/bin/env python3
"""A stand-in for the web service, on 127.0.0.1 only, for the client's tests.

It opens every sealed request with its own AES-128-CBC (python3-cryptography, not the
program's cipher), records what it opened, and answers as the first segment of the request
path says, so one running service serves every case of a test:

  /ok/<endpoint>          a sealed reply with no fields
  /reply-<hex>/<endpoint> the given plaintext, sealed
  /raw-<hex>/<endpoint>   the given bytes as they are (not an envelope)
  /empty/<endpoint>       status 200 with no body
  /status-<n>/<endpoint>  status n with a well-formed sealed body, so only the status is wrong
  /slow-<ms>/<endpoint>   a sealed reply after ms milliseconds
  /slow-refusal-<ms>/<endpoint>  status 503 with a well-formed sealed body after ms milliseconds
  /partial/<endpoint>     100 of 1000 announced bytes, then nothing for 30 seconds
  /big-<n>/<endpoint>     n zero bytes
  /redirect/<endpoint>    302 to /ok/<endpoint>
  /gzip-<n>/<endpoint>    n zero bytes gzip-compressed, sent as Content-Encoding: gzip
                          whatever the client asked for
  /message-<n>/<endpoint> a sealed update-check reply: no update, a message of n letters
  /reason-<n>/<endpoint>  status 503 with a reason phrase of n letters
  /headers-<n>/<endpoint> a sealed reply after n header lines "X-H<i>: v"
  /long-header-<n>/<endpoint>  a sealed reply after one header of n letters
  /endless-reason/<endpoint>  a status line whose reason phrase never ends
  /endless-header/<endpoint>  status 200, then a header line that never ends
  /endless-headers/<endpoint> status 200, then header lines "X-H: v" that never end
  /flood-header/<endpoint>    status 200, then a header line that never ends, sent as fast
                              as the client takes it
  /trickle-body/<endpoint>  status 200 announcing 16000000 bytes, of which 16 KiB come a beat
                          (far fewer in the program's 15 s)
  /close/<endpoint>       the connection closed without an answer

It ends with the test that started it, however the test ends (an abort included): when its
parent dies, and when its standard input, if a pipe from the test, reaches its end.

Each request adds one line to the record file: the endpoint, the content type, the IV in
hex and the opened plaintext in hex, or "BAD <endpoint> <reason>" for a request that cannot
be opened (which gets status 400). The first line on standard output is "PORT <number>".
"""
import argparse
import gzip
import http.server
import os
import ssl
import stat
import struct
import sys
import threading
import time

from cryptography.hazmat.primitives import padding
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes


def field(tag, payload):
    return struct.pack(">HI", tag, len(payload)) + payload


def read_fields(data):
    position, result = 0, []
    while position < len(data):
        if position + 6 > len(data):
            raise ValueError("cut field header")
        tag, length = struct.unpack_from(">HI", data, position)
        position += 6
        if position + length > len(data):
            raise ValueError("field runs past the end")
        result.append((tag, data[position:position + length]))
        position += length
    return result


def seal(key, plaintext):
    iv = os.urandom(16)
    padder = padding.PKCS7(128).padder()
    padded = padder.update(plaintext) + padder.finalize()
    encryptor = Cipher(algorithms.AES(key), modes.CBC(iv)).encryptor()
    return field(1, iv) + field(2, encryptor.update(padded) + encryptor.finalize())


def open_envelope(key, body):
    parts = dict(read_fields(body))
    iv, ciphertext = parts.get(1, b""), parts.get(2, b"")
    if len(iv) != 16:
        raise ValueError("IV of %d bytes" % len(iv))
    if not ciphertext or len(ciphertext) % 16:
        raise ValueError("ciphertext of %d bytes" % len(ciphertext))
    decryptor = Cipher(algorithms.AES(key), modes.CBC(iv)).decryptor()
    padded = decryptor.update(ciphertext) + decryptor.finalize()
    unpadder = padding.PKCS7(128).unpadder()
    return iv, unpadder.update(padded) + unpadder.finalize()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):
        pass

    def record(self, line):
        with self.server.record_lock:
            with open(self.server.record_path, "a") as f:
                f.write(line + "\n")

    def answer(self, status, body, extra_headers=()):
        self.send_response(status)
        for name, value in extra_headers:
            self.send_header(name, value)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def trickle(self, start, chunk=b"x" * 16384, pause=0.05):
        """Writes start, then chunk (letters) every pause seconds until the client goes: by
        default, in the program's 15 s, far less than a reply may hold; without a pause as
        fast as the client takes it."""
        try:
            self.wfile.write(start)
            while True:
                self.wfile.write(chunk)
                self.wfile.flush()
                if pause:
                    time.sleep(pause)
        except OSError:
            self.close_connection = True

    def do_POST(self):
        mode, _, endpoint = self.path.lstrip("/").partition("/")
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        key = self.server.key
        try:
            iv, plaintext = open_envelope(key, body)
        except ValueError as error:
            self.record("BAD %s %s" % (endpoint, str(error).replace(" ", "_")))
            self.answer(400, b"")
            return
        content_type = self.headers.get("Content-Type", "").replace(" ", "_")
        self.record("%s %s %s %s" % (endpoint, content_type, iv.hex(), plaintext.hex() or "-"))

        if mode == "ok":
            self.answer(200, seal(key, b""))
        elif mode.startswith("reply-"):
            self.answer(200, seal(key, bytes.fromhex(mode[6:])))
        elif mode.startswith("raw-"):
            self.answer(200, bytes.fromhex(mode[4:]))
        elif mode == "empty":
            self.answer(200, b"")
        elif mode.startswith("status-"):
            self.answer(int(mode[7:]), seal(key, b""))
        elif mode.startswith("slow-refusal-"):
            time.sleep(int(mode[13:]) / 1000.0)
            self.answer(503, seal(key, b""))
        elif mode.startswith("slow-"):
            time.sleep(int(mode[5:]) / 1000.0)
            self.answer(200, seal(key, b""))
        elif mode == "partial":
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.write(b"\0" * 100)
            self.wfile.flush()
            time.sleep(30)
        elif mode.startswith("big-"):
            self.answer(200, b"\0" * int(mode[4:]))
        elif mode.startswith("gzip-"):
            packed = gzip.compress(b"\0" * int(mode[5:]))
            self.answer(200, packed, [("Content-Encoding", "gzip")])
        elif mode.startswith("message-"):
            text = (b"Hello. " * (int(mode[8:]) // 7 + 1))[:int(mode[8:])]
            self.answer(200, seal(key, field(1, b"\0") + field(4, text)))
        elif mode.startswith("reason-"):
            self.send_response(503, "Busy " * (int(mode[7:]) // 5))
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif mode.startswith("headers-"):
            body = seal(key, b"")
            lines = b"".join(b"X-H%d: v\r\n" % i for i in range(int(mode[8:])))
            self.wfile.write(b"HTTP/1.1 200 OK\r\n" + lines + b"Content-Type: application/octet-stream\r\n"
                             b"Content-Length: %d\r\n\r\n" % len(body) + body)
            self.wfile.flush()
        elif mode.startswith("long-header-"):
            self.answer(200, seal(key, b""), [("X-Long", "v" * int(mode[12:]))])
        elif mode == "endless-headers":
            self.trickle(b"HTTP/1.1 200 OK\r\n", b"X-H: v\r\n" * 2048)
        elif mode == "flood-header":
            self.trickle(b"HTTP/1.1 200 OK\r\nX-A: ", b"x" * 65536, pause=0)
        elif mode.startswith("endless-"):
            start = b"HTTP/1.1 503 " if mode == "endless-reason" else b"HTTP/1.1 200 OK\r\nX-A: "
            self.trickle(start)
        elif mode == "trickle-body":
            self.trickle(b"HTTP/1.1 200 OK\r\nContent-Length: 16000000\r\n\r\n", b"\0" * 16384)
        elif mode == "close":
            self.close_connection = True
        elif mode == "redirect":
            self.answer(302, b"", [("Location", "/ok/" + endpoint)])
        else:
            self.answer(404, b"")


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # clients that give up (time-outs, refused certificates) are expected here


def end_with_the_parent():
    """Leaves at once when the test that started this service has gone."""
    try:
        import ctypes
        import signal
        pr_set_pdeathsig = 1
        ctypes.CDLL(None, use_errno=True).prctl(pr_set_pdeathsig, signal.SIGKILL, 0, 0, 0)
    except (OSError, AttributeError):
        pass  # the pipe below still ends the service

    def watch():
        try:
            while sys.stdin.buffer.read(4096):
                pass
        finally:
            os._exit(0)

    # Only a pipe says so: a service started in the background of a script reads /dev/null.
    if stat.S_ISFIFO(os.fstat(sys.stdin.fileno()).st_mode):
        threading.Thread(target=watch, daemon=True).start()


def main():
    end_with_the_parent()
    parser = argparse.ArgumentParser()
    parser.add_argument("--key", required=True, help="the message key, 32 hex digits")
    parser.add_argument("--record", required=True, help="file that receives one line per request")
    parser.add_argument("--tls-cert")
    parser.add_argument("--tls-key")
    args = parser.parse_args()

    server = Server(("127.0.0.1", 0), Handler)
    server.key = bytes.fromhex(args.key)
    server.record_path = args.record
    server.record_lock = threading.Lock()
    if args.tls_cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.tls_cert, args.tls_key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
