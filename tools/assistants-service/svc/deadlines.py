"""Deadlines on what a client sends, so that a slow or stalled client cannot keep one of the
service's connection slots for long.

A socket time-out alone bounds one read: a client sending a byte just before each time-out would
hold its connection for ever. So the reader below keeps deadlines of its own and, before each
read, arms the socket with what is left of them:

- the request head (request line and header fields) must be complete within the head time-out of
  its first byte (for a connection's first request: of the connection's opening, TLS handshake
  included);
- the body must keep up with a minimum rate: byte n is due `grace + n / rate` seconds after the
  head, so a body may start slowly but never crawl;
- between requests of a kept-alive connection the client may stay silent for the idle time-out.

A deadline is only enforced where a read would wait: bytes already received are always taken,
so a service busy elsewhere never blames the client for its own delay.
"""

import socket
import time

# A socket time-out of 0 would turn the socket non-blocking; an expired deadline still lets a
# read take what the kernel already holds.
LAST_CHANCE = 0.001


class DeadlineReader:
    """Wraps a connection's buffered reader; only the methods the HTTP front calls."""

    def __init__(self, rfile, sock, idle_timeout, head_timeout, body_rate):
        self._rfile = rfile
        self._sock = sock
        self._idle_timeout = idle_timeout
        self._head_timeout = head_timeout
        self._body_rate = body_rate
        self._deadline = None
        self._body_start = None
        self._body_bytes = 0
        self.expired = False

    def start_head(self, opened=None):
        """The head's clock starts now, or at `opened` (the connection's opening)."""
        self._body_start = None
        self._deadline = (opened if opened is not None else time.monotonic()) + \
            self._head_timeout

    def wait_for_request(self):
        """Waits up to the idle time-out for the first byte of a kept-alive connection's next
        request; False when the client closed or stayed silent."""
        self._deadline = self._body_start = None
        self._sock.settimeout(self._idle_timeout)
        try:
            return bool(self._rfile.peek(1))
        except (OSError, ValueError):
            return False

    def start_body(self):
        self._deadline = None
        self._body_start = time.monotonic()
        self._body_bytes = 0

    def end_body(self):
        """No more reads are due: writes get the plain idle time-out again."""
        self._deadline = self._body_start = None
        self._sock.settimeout(self._idle_timeout)

    def _arm(self):
        deadline = self._deadline
        if deadline is None and self._body_start is not None and self._body_rate:
            deadline = self._body_start + self._head_timeout + self._body_bytes / self._body_rate
        if deadline is None:
            self._sock.settimeout(self._idle_timeout)
            return
        left = deadline - time.monotonic()
        self._sock.settimeout(min(max(left, LAST_CHANCE), self._idle_timeout))

    def _wait(self, read, *args):
        self._arm()
        try:
            return read(*args)
        except socket.timeout:
            if self._deadline is not None or self._body_start is not None:
                self.expired = True
            raise

    def readline(self, limit=-1):
        # A line by buffered pieces, so the deadline holds between the reads of one long line.
        parts, size = [], 0
        while limit < 0 or size < limit:
            ahead = self._wait(self._rfile.peek, 1)
            if not ahead:
                break
            end = ahead.find(b"\n")
            take = len(ahead) if end < 0 else end + 1
            if limit >= 0:
                take = min(take, limit - size)
            piece = self._rfile.read(take)  # no wait: the peeked bytes are buffered
            self._body_bytes += len(piece)
            parts.append(piece)
            size += len(piece)
            if piece.endswith(b"\n"):
                break
        return b"".join(parts)

    def read1(self, size=-1):
        data = self._wait(self._rfile.read1, size)
        self._body_bytes += len(data)
        return data

    def read(self, size=-1):
        # Piece by piece: a buffered read(n) would wait a whole socket time-out per piece.
        if size is None or size < 0:
            parts = []
            while True:
                piece = self.read1(65536)
                if not piece:
                    return b"".join(parts)
                parts.append(piece)
        parts, left = [], size
        while left > 0:
            piece = self.read1(left)
            if not piece:
                break
            parts.append(piece)
            left -= len(piece)
        return b"".join(parts)

    def close(self):
        self._rfile.close()

    @property
    def closed(self):
        return self._rfile.closed
