"""Connections beyond the service's limit: answered 503 in the API's error shape (within TLS on a
TLS port) and closed, by a small pool of threads of their own, so that the accepting thread never
waits on a client and the refusals cannot take the served connections' place.
"""

import socket
import threading
import time

from .errors import error_body, new_request_id

# Refusals at once; past them a plain connection still gets its answer without waiting (the
# fresh socket's send buffer holds it) and a TLS one is closed unanswered.
REFUSERS = 32
# After the answer, what the client still sends is read for this long, so that closing the
# socket with unread data does not reset the connection and lose the answer on the way.
LINGER = 1.0
LINGER_BYTES = 64 * 1024

BODY = error_body("Too many connections; try again shortly.", "server_error")


def _answer():
    return (b"HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\n"
            b"Content-Length: %d\r\nRetry-After: 1\r\nx-request-id: %s\r\n"
            b"Connection: close\r\n\r\n%s"
            % (len(BODY), new_request_id().encode("ascii"), BODY))


class Refuser:
    def __init__(self, ssl_context, timeout):
        self._context = ssl_context
        self._timeout = timeout  # for the TLS handshake and the answer
        self._threads = threading.BoundedSemaphore(REFUSERS)

    def refuse(self, sock):
        """Answers 503 on `sock` and closes it; returns at once."""
        if not self._threads.acquire(blocking=False):
            if self._context is None:
                try:
                    sock.setblocking(False)
                    sock.send(_answer())
                    # What has arrived is taken, so that the close is no reset (it still is if
                    # more comes later: nothing here may wait for it).
                    while sock.recv(LINGER_BYTES):
                        pass
                except OSError:
                    pass
            _close(sock)
            return
        try:
            threading.Thread(target=self._answer, args=(sock,), daemon=True).start()
        except BaseException:
            self._threads.release()
            _close(sock)
            raise

    def _answer(self, sock):
        try:
            sock.settimeout(self._timeout)
            if self._context is not None:
                # The handshake's time-out is one deadline for all of it, not one per read.
                sock = self._context.wrap_socket(sock, server_side=True)
            sock.sendall(_answer())
            if self._context is None:
                sock.shutdown(socket.SHUT_WR)
            _linger(sock)
        except (OSError, ValueError):
            pass
        finally:
            _close(sock)
            self._threads.release()


def _linger(sock):
    deadline = time.monotonic() + LINGER
    taken = 0
    while taken < LINGER_BYTES:
        left = deadline - time.monotonic()
        if left <= 0:
            return
        sock.settimeout(left)
        piece = sock.recv(LINGER_BYTES)
        if not piece:
            return
        taken += len(piece)


def _close(sock):
    try:
        sock.close()
    except OSError:
        pass
