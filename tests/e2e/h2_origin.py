"""A hostile HTTP/2 origin for the fake service: it answers with a head and the start of
a body, then ends the answer the way a test asks, often breaking the protocol on
purpose. Set as a `Service`'s `http2`, it serves the connections on which ALPN chose
HTTP/2.

python3-h2 encodes the connection's opening and the head (HPACK); what follows goes
out as raw frames written here, since the library refuses to send frames that break
the rules.
"""
import struct

import h2.config
import h2.connection
import h2.events

# Frame types and flags of HTTP/2.
DATA, SETTINGS, PING, WINDOW_UPDATE = 0x0, 0x4, 0x6, 0x8
END_STREAM = 0x1
# The largest frame payload a peer takes until it says otherwise.
DEFAULT_MAX_FRAME = 16384
STREAM = 1  # the stream of a connection's first request


def frame(kind, flags, stream, payload=b""):
    """One raw frame."""
    return struct.pack(">I", len(payload))[1:] + bytes([kind, flags]) + struct.pack(">I", stream) + payload


# Frames that the rules of HTTP/2 make a connection error.
CONNECTION_ERRORS = {
    "oversized DATA": frame(DATA, 0, STREAM, b"x" * (DEFAULT_MAX_FRAME + 1)),
    "PING of 7 bytes": frame(PING, 0, 0, b"1234567"),
    "SETTINGS on a stream": frame(SETTINGS, 0, STREAM),
    "WINDOW_UPDATE of 0 on the connection": frame(WINDOW_UPDATE, 0, 0, struct.pack(">I", 0)),
    "DATA on stream 0": frame(DATA, 0, 0, b"xyz"),
}
# The clean end of a stream.
CLEAN_END = frame(DATA, END_STREAM, STREAM)


class Http2Origin:
    """Answers the first request of each connection: `status`, `headers`, a
    content-length when `length` is set, the first `sent` bytes of `body` in one DATA
    frame, then the raw bytes `ending`. After a clean end it waits for the client to
    go; otherwise it ends the connection at once, with TLS close_notify."""

    def __init__(self, body, ending, sent=10, length=False, headers=(), status=200):
        self.status = status
        self.body = body
        self.ending = ending
        self.sent = sent
        self.length = length
        self.headers = list(headers)

    def serve(self, conn):
        config = h2.config.H2Configuration(client_side=False, header_encoding="utf-8")
        h2conn = h2.connection.H2Connection(config=config)
        h2conn.initiate_connection()
        conn.sendall(h2conn.data_to_send())
        requested = False
        while not requested:
            data = conn.recv(65536)
            if not data:
                return
            requested = any(isinstance(event, h2.events.RequestReceived) for event in h2conn.receive_data(data))
            conn.sendall(h2conn.data_to_send())
        fields = [(":status", str(self.status))] + self.headers
        if self.length:
            fields.append(("content-length", str(len(self.body))))
        h2conn.send_headers(STREAM, fields)
        out = h2conn.data_to_send()
        if self.sent:
            out += frame(DATA, 0, STREAM, self.body[:self.sent])
        conn.sendall(out + self.ending)
        if self.ending == CLEAN_END:
            while conn.recv(65536):
                pass
        else:
            conn.unwrap()
