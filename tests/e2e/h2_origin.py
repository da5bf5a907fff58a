"""A hostile HTTP/2 origin for the fake service: it answers with a head and the start of
a body, then ends the answer the way a test asks, often breaking the protocol on
purpose. Set as a `Service`'s `http2`, it serves the connections on which ALPN chose
HTTP/2.

python3-h2 encodes the connection's opening and the head (HPACK); what follows goes
out as raw frames written here, since the library refuses to send frames that break
the rules.
"""
import socket
import struct

import h2.config
import h2.connection
import h2.events

# Frame types, flags and error codes of HTTP/2.
DATA, RST_STREAM, SETTINGS, PING, GOAWAY, WINDOW_UPDATE = 0x0, 0x3, 0x4, 0x6, 0x7, 0x8
END_STREAM = 0x1
NO_ERROR, CANCEL = 0x0, 0x8
# The largest frame payload a peer takes until it says otherwise.
DEFAULT_MAX_FRAME = 16384
STREAM = 1  # the stream of a connection's first request
NEXT_STREAM = 3  # and of its second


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



def goaway(last_stream, code=NO_ERROR):
    """GOAWAY: streams up to `last_stream` may still complete."""
    return frame(GOAWAY, 0, 0, struct.pack(">II", last_stream, code))


def rst_stream(code, stream=STREAM):
    return frame(RST_STREAM, 0, stream, struct.pack(">I", code))


# How the origin leaves the connection once it has sent everything.
WAIT, CLOSE_NOTIFY, FIN = "wait for the client to go", "close with close_notify", "close without close_notify"


class Http2Origin:
    """Answers the first request of each connection: the raw bytes `before`, then a
    head of `status` and `headers`, with a content-length when `length` is set (and
    END_STREAM on it when `ending` is None), the first `sent` bytes of `body` in one
    DATA frame, then (when `settle` is set, once the client has acknowledged a PING
    sent after them, so that it has taken them in alone) the raw bytes `ending`. Then
    it leaves the connection as `close` says; by default, after a clean end it waits
    for the client to go, otherwise it ends the connection at once, with TLS
    close_notify. With `redirect_to`, the first request is sent there (302, on the
    same connection) and the next one gets the answer: then `ending` must name that
    request's stream, NEXT_STREAM."""

    def __init__(self, body, ending, sent=10, length=False, headers=(), status=200, before=b"", close=None,
                 settle=False, redirect_to=None):
        self.status = status
        self.body = body
        self.ending = ending
        self.sent = sent
        self.length = length
        self.headers = list(headers)
        self.before = before
        self.settle = settle
        self.redirect_to = redirect_to
        self.close = close or (WAIT if ending == CLEAN_END else CLOSE_NOTIFY)

    def serve(self, conn):
        config = h2.config.H2Configuration(client_side=False, header_encoding="utf-8")
        h2conn = h2.connection.H2Connection(config=config)
        h2conn.initiate_connection()
        conn.sendall(h2conn.data_to_send())
        stream = self._request(conn, h2conn)
        if stream is None:
            return
        if self.redirect_to is not None:
            # A redirect on the same connection: the answer goes out on the next stream.
            h2conn.send_headers(stream, [(":status", "302"), ("location", self.redirect_to)], end_stream=True)
            conn.sendall(h2conn.data_to_send())
            stream = self._request(conn, h2conn)
            if stream is None:
                return
        self._answer(conn, h2conn, stream)

    @staticmethod
    def _request(conn, h2conn):
        """Reads up to the next request; its stream, or None when the client went."""
        while True:
            data = conn.recv(65536)
            if not data:
                return None
            events = h2conn.receive_data(data)
            conn.sendall(h2conn.data_to_send())
            for event in events:
                if isinstance(event, h2.events.RequestReceived):
                    return event.stream_id

    def _answer(self, conn, h2conn, stream):
        fields = [(":status", str(self.status))] + self.headers
        if self.length:
            fields.append(("content-length", str(len(self.body))))
        h2conn.send_headers(stream, fields, end_stream=self.ending is None)
        out = self.before + h2conn.data_to_send()
        if self.sent:
            out += frame(DATA, 0, stream, self.body[:self.sent])
        if self.settle:
            h2conn.ping(b"settled!")
            conn.sendall(out + h2conn.data_to_send())
            out = b""
            while not any(isinstance(event, h2.events.PingAckReceived) for event in h2conn.receive_data(conn.recv(65536))):
                pass
        conn.sendall(out + (self.ending or b""))
        if self.close == WAIT:
            while conn.recv(65536):
                pass
        elif self.close == CLOSE_NOTIFY:
            conn.unwrap()
        else:
            conn.shutdown(socket.SHUT_RDWR)
