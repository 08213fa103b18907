"""The service under hostile clients: bodies trickled by hundreds of connections, connections
beyond the limit on plain and TLS ports, text that is no Unicode, malformed uploads, oversized
threads, a damaged database, keys in the request log and the controls' key."""

import json
import os
import select
import socket
import sqlite3
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from svc_testlib import SERVICE, Client, Service, ServiceTestCase

TRICKLERS = 300
TRICKLE_EVERY = 5.0
# The ordinary request goes out this long after the tricklers opened, and must be answered
# within ANSWER_WITHIN seconds (a bound on the wait; the service drops them at about 10 s).
ORDINARY_AFTER = 12.0
ANSWER_WITHIN = 3.0


def status_of(raw):
    return int(raw.split(b" ", 2)[1]) if raw.startswith(b"HTTP/1.") else None


def error_of(raw):
    """The error member of a raw answer's JSON body, checked for the API's error shape."""
    error = json.loads(raw.partition(b"\r\n\r\n")[2].decode("utf-8"))["error"]
    assert set(error) == {"message", "type", "param", "code"}, error
    return error


def read_until_closed(sock, deadline):
    """What the peer sends until it closes (b"" after a reset), waiting until `deadline` at
    most; None if the connection is still open then."""
    chunks = []
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            return None
        sock.settimeout(left)
        try:
            piece = sock.recv(65536)
        except socket.timeout:
            return None
        except ConnectionResetError:
            return b"".join(chunks)
        if not piece:
            return b"".join(chunks)
        chunks.append(piece)


def make_certificate(folder):
    cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                    "ec_paramgen_curve:P-256", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                    "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert],
                   check=True, capture_output=True)
    return cert, key


def stopped_cleanly(test, service):
    test.assertEqual(service.stop(), 0)
    test.assertNotIn("Traceback", service.errors)
    test.assertNotIn("internal error", service.errors)


class SlowClients(unittest.TestCase):
    def test_trickled_bodies_do_not_keep_other_clients_out(self):
        # Regression: 300 bodies trickled a byte every 5 s held every slot; others got 503.
        service = Service()  # the default limits: 256 connections, 10 s, 1024 bytes/s
        head = (b"POST /v1/assistants HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer k\r\n"
                b"OpenAI-Beta: assistants=v2\r\nContent-Type: application/json\r\n"
                b"Content-Length: 1000\r\n\r\n")
        socks, ended, stop = [], {}, threading.Event()
        try:
            for _ in range(TRICKLERS):
                sock = socket.create_connection(("127.0.0.1", service.port), timeout=10)
                socks.append(sock)
                try:
                    sock.sendall(head)
                except OSError:
                    ended[sock] = b""  # refused before its head went out
            opened = time.monotonic()

            def trickle():
                # Half a period off the service's deadlines: a byte on its way while the service
                # closes would turn the close into a reset that loses the answer.
                next_round = opened + TRICKLE_EVERY / 2
                while not stop.wait(max(0.0, next_round - time.monotonic())):
                    next_round += TRICKLE_EVERY
                    live = [s for s in socks if s not in ended]
                    readable = select.select(live, [], [], 0)[0] if live else []
                    for sock in live:
                        if sock in readable:
                            ended[sock] = read_until_closed(sock, time.monotonic() + 5) or b""
                        else:
                            try:
                                sock.sendall(b" ")
                            except OSError:
                                ended[sock] = b""

            trickler = threading.Thread(target=trickle, daemon=True)
            trickler.start()
            time.sleep(max(0.0, opened + ORDINARY_AFTER - time.monotonic()))
            with socket.create_connection(("127.0.0.1", service.port), timeout=10) as ordinary:
                ordinary.sendall(b"GET /v1/models HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer k"
                                 b"\r\nConnection: close\r\n\r\n")
                answer = read_until_closed(ordinary, time.monotonic() + ANSWER_WITHIN)
            self.assertIsNotNone(answer, "the ordinary request was not answered in time")
            self.assertEqual(status_of(answer), 200, answer[:300])
            stop.set()
            trickler.join(10)
            deadline = time.monotonic() + 5
            for sock in socks:
                if sock not in ended:
                    ended[sock] = read_until_closed(sock, deadline)
            still_open = sum(1 for raw in ended.values() if raw is None)
            self.assertEqual(still_open, 0, "tricklers the service kept")
            statuses = {}
            for raw in ended.values():
                if raw:
                    status = status_of(raw)
                    statuses[status] = statuses.get(status, 0) + 1
                    error_of(raw)
            # Beyond the 256 slots a 503 at once; in a slot a 408 when the body is too slow.
            # Some closes may come as resets and lose their answer, so only kinds are checked.
            self.assertLessEqual(set(statuses), {408, 503}, statuses)
            self.assertIn(503, statuses)
            self.assertIn(408, statuses)
        finally:
            stop.set()
            for sock in socks:
                sock.close()
            stopped_cleanly(self, service)

    def test_steady_body_above_the_rate_is_served(self):
        # The rate is a floor, not a cut-off after the grace: a body still flowing at ten times
        # the minimum rate when the grace is over goes on to the end.
        service = Service("--head-timeout", "1", "--body-min-rate", "200")
        try:
            body = json.dumps({"model": "gpt-4o", "instructions": "n" * 3000}).encode("utf-8")
            with socket.create_connection(("127.0.0.1", service.port), timeout=10) as sock:
                sock.sendall(b"POST /v1/assistants HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer "
                             b"k\r\nOpenAI-Beta: assistants=v2\r\nConnection: close\r\n"
                             b"Content-Length: %d\r\n\r\n" % len(body))
                for start in range(0, len(body), 100):
                    sock.sendall(body[start:start + 100])
                    time.sleep(0.05)
                answer = read_until_closed(sock, time.monotonic() + 10)
            self.assertEqual(status_of(answer), 200, answer[:300])
        finally:
            stopped_cleanly(self, service)


class OverCapacityOnTLS(unittest.TestCase):
    def test_the_503_goes_out_within_tls(self):
        # Regression: beyond the limit the 503 went out in plain text on the TLS port.
        with tempfile.TemporaryDirectory() as folder:
            cert, key = make_certificate(folder)
            service = Service("--tls-cert", cert, "--tls-key", key, "--max-connections", "1")
            context = ssl.create_default_context(cafile=cert)
            try:
                held = context.wrap_socket(socket.create_connection(
                    ("127.0.0.1", service.port), timeout=10), server_hostname="127.0.0.1")
                with held:
                    held.sendall(b"GET /v1/models HTTP/1.1\r\nHost: x\r\nAuthorization: "
                                 b"Bearer k\r\n\r\n")
                    self.assertEqual(status_of(held.recv(12)), 200)  # kept alive: the slot
                    with socket.create_connection(("127.0.0.1", service.port),
                                                  timeout=10) as plain:
                        plain.settimeout(1)
                        try:
                            first = plain.recv(100)
                        except socket.timeout:
                            first = b""
                        self.assertFalse(first.startswith(b"HTTP/"), first)
                    with context.wrap_socket(socket.create_connection(
                            ("127.0.0.1", service.port), timeout=10),
                            server_hostname="127.0.0.1") as refused:
                        raw = read_until_closed(refused, time.monotonic() + 10)
                self.assertEqual(status_of(raw), 503, raw)
                self.assertIn("Too many connections", error_of(raw)["message"])
            finally:
                stopped_cleanly(self, service)


class BadInputStoresNothing(ServiceTestCase):
    def stored(self):
        """Every object row and uploaded file of the service, to see that nothing was added."""
        db = sqlite3.connect("file:%s?mode=ro" % os.path.join(self.service.data_dir,
                                                             "service.sqlite3"), uri=True)
        try:
            rows = db.execute("SELECT kind, id FROM objects").fetchall()
        finally:
            db.close()
        return sorted(rows), sorted(os.listdir(os.path.join(self.service.data_dir, "files")))

    def refused(self, answer, fragment, param=None, code=None):
        error = self.assertError(answer, 400, fragment)
        if param is not None:
            self.assertEqual(error["param"], param)
        if code is not None:
            self.assertEqual(error["code"], code)

    def test_lone_surrogates(self):
        # Regression: a lone surrogate escape answered 500 (the database refused the text).
        thread = self.client.ok("POST", "/threads", {})
        cases = [
            ("/assistants", rb'{"model":"gpt-4o","name":"\ud800"}', "name"),
            ("/assistants", rb'{"model":"gpt-4o","metadata":{"k\uDC00":"v"}}', "metadata.k\ufffd"),
            ("/threads", rb'{"messages":[{"role":"user","content":"a\udfffb"}]}',
             "messages[0].content"),
            ("/threads/%s/messages" % thread["id"],
             rb'{"role":"user","content":[{"type":"text","text":"\ud83d"}]}', "content[0].text"),
            ("/chat/completions", rb'{"model":"gpt-4o","messages":[{"role":"user",'
                                  rb'"content":"x\ude00"}]}', "messages[0].content"),
        ]
        before = self.stored()
        for path, raw, param in cases:
            with self.subTest(path=path, param=param):
                self.refused(self.client.request("POST", path, raw_body=raw,
                                                 content_type="application/json"),
                             "lone surrogate", param)
        self.assertEqual(self.stored(), before)
        # A surrogate pair is one character, and an escaped backslash before "ud800" is text.
        made = self.client.ok("POST", "/assistants", raw_body=b'{"model":"gpt-4o","name":'
                              b'"\\ud83d\\ude00 \\\\ud800"}', content_type="application/json")
        self.assertEqual(made["name"], "\U0001F600 \\ud800")

    def test_thread_limits(self):
        # Regression: one thread creation took 100,000 messages (and seconds for each listing).
        message = {"role": "user", "content": "hello"}
        thread = self.client.ok("POST", "/threads", {"messages": [message] * 32})
        self.assertEqual(len(self.client.ok("GET", "/threads/%s/messages?limit=100"
                                            % thread["id"])["data"]), 32)
        longest = "x" * 256000
        self.client.ok("POST", "/threads/%s/messages" % thread["id"],
                       {"role": "user", "content": longest})
        before = self.stored()
        cases = [
            ("/threads", {"messages": [message] * 33}, "array too long", "messages",
             "array_above_max_length"),
            ("/threads", {"messages": [{"role": "user", "content": longest + "x"}]},
             "string too long", "messages[0].content", "string_above_max_length"),
            ("/threads/%s/messages" % thread["id"], {"role": "user", "content": longest + "x"},
             "string too long", "content", "string_above_max_length"),
            ("/threads/%s/messages" % thread["id"],
             {"role": "user", "content": [{"type": "text", "text": longest[:200000]},
                                          {"type": "text", "text": longest[:56001]}]},
             "text too long", "content", "string_above_max_length"),
        ]
        for path, body, fragment, param, code in cases:
            with self.subTest(path=path, param=param, fragment=fragment):
                self.refused(self.client.post(path, body), fragment, param, code)
        self.assertEqual(self.stored(), before)

    def multipart(self, disposition, data, extra_headers=b""):
        boundary = b"HoStIlE"
        body = (b"--HoStIlE\r\nContent-Disposition: form-data; name=\"purpose\"\r\n\r\n"
                b"assistants\r\n--HoStIlE\r\nContent-Disposition: form-data; name=\"file\"; "
                + disposition + b"\r\n" + extra_headers + b"\r\n" + data + b"\r\n--HoStIlE--\r\n")
        return self.client.request("POST", "/files", raw_body=body, beta=False,
                                   content_type="multipart/form-data; boundary=" +
                                   boundary.decode("ascii"))

    def test_malformed_uploads(self):
        # Regressions: an unknown charset answered 500, invalid base64 stored a 0-byte file,
        # 20 KB of part headers passed the 16 KB limit.
        b64 = b"Content-Transfer-Encoding: base64\r\n"
        cases = [
            ("unknown charset", b'filename="=?bogus?q?x?="', b"data", b"", "charset"),
            ("bytes not in the charset", b'filename="=?utf-8?q?=FF=FE?="', b"data", b"",
             "charset"),
            ("charset making a surrogate", b'filename="=?unicode_escape?q?\\ud800?="', b"data",
             b"", "charset"),
            ("unknown charset, extended form", b"filename*=bogus''x.txt", b"data", b"",
             "charset"),
            ("not base64", b'filename="a.bin"', b"!!!!", b64, "base64"),
            ("base64 cut short", b'filename="a.bin"', b"QUJDRA", b64, "base64"),
            ("data after the padding", b'filename="a.bin"', b"QQ==\r\nQUJD", b64, "base64"),
            ("part headers over 16 KB", b'filename="a.txt"', b"data",
             b"X-Padding: " + b"p" * 20000 + b"\r\n", "part headers too long"),
        ]
        before = self.stored()
        for name, disposition, data, headers, fragment in cases:
            with self.subTest(name):
                self.refused(self.multipart(disposition, data, headers), fragment)
        self.assertEqual(self.stored(), before)
        # Line-broken base64 and an RFC 2047 name in a known charset still upload.
        answer = self.multipart(b'filename="=?utf-8?q?r=C3=A9sum=C3=A9.txt?="',
                                b"aGVsbG8g\r\nd29ybGQ=", b64)
        self.assertEqual(answer.status, 200, answer.raw)
        self.assertEqual(answer.json["filename"], "r\u00e9sum\u00e9.txt")
        self.assertEqual(self.client.get("/files/%s/content" % answer.json["id"]).raw,
                         b"hello world")


class DamagedDatabase(unittest.TestCase):
    def test_one_line_naming_the_file(self):
        # Regression: a damaged database printed a 13-line traceback.
        def not_a_database(path):
            with open(path, "wb") as handle:
                handle.write(b"this is no database at all\n" * 200)

        def damaged_pages(path):
            db = sqlite3.connect(path)
            db.execute("CREATE TABLE objects (seq INTEGER PRIMARY KEY, kind TEXT, parent TEXT, "
                       "id TEXT, body TEXT)")
            db.executemany("INSERT INTO objects (kind, parent, id, body) VALUES ('k', '', ?, ?)",
                           [(str(n), "x" * 100) for n in range(2000)])
            db.commit()
            db.close()
            with open(path, "r+b") as handle:
                handle.seek(4 * 4096)
                handle.write(b"\xa5" * 3 * 4096)

        for damage in (not_a_database, damaged_pages):
            with self.subTest(damage.__name__), tempfile.TemporaryDirectory() as folder:
                path = os.path.join(folder, "service.sqlite3")
                damage(path)
                done = subprocess.run([sys.executable, SERVICE, "--port", "0", "--data-dir",
                                       folder], capture_output=True, text=True, timeout=30)
                self.assertNotEqual(done.returncode, 0)
                self.assertEqual(done.stdout, "")
                lines = done.stderr.strip().splitlines()
                self.assertEqual(len(lines), 1, done.stderr)
                self.assertIn(path, lines[0])
                self.assertIn("move it", lines[0])


class RequestLogMasksKeys(unittest.TestCase):
    def test_no_key_reaches_the_log(self):
        # Regression: X-Api-Key headers and keys in query strings were logged as sent.
        with tempfile.TemporaryDirectory() as folder:
            log = os.path.join(folder, "requests.jsonl")
            service = Service("--request-log", log)
            try:
                openai, azure = Client(service, key="sk-secret-1"), \
                    Client(service, key="sk-secret-2", prefix="/openai", azure=True)
                openai.get("/models", headers={"X-Api-Key": "sk-secret-3",
                                               "x-API-KEY": "sk-secret-4"})
                openai.get("/models?api_key=sk-secret-5&Key=sk-secret-6&limit=2")
                azure.get("/models?api-key=sk-secret-7")
                listed = json.dumps(openai.control("GET", "requests").json)
            finally:
                stopped_cleanly(self, service)
            with open(log, encoding="utf-8") as handle:
                lines = [json.loads(line) for line in handle]
        written = json.dumps(lines)
        self.assertEqual(len(lines), 3)
        for number in range(1, 8):
            self.assertNotIn("sk-secret-%d" % number, written)
            self.assertNotIn("sk-secret-%d" % number, listed)
        headers = {k.lower(): v for k, v in lines[0]["headers"].items()}
        self.assertEqual(headers["authorization"], "Bearer ***")
        self.assertEqual(headers["x-api-key"], "***")
        self.assertEqual(lines[1]["path"], "/v1/models?api_key=***&Key=***&limit=2")
        self.assertTrue(lines[2]["path"].startswith("/openai/models?api-key=***&api-version=2"),
                        lines[2]["path"])


class ControlsWantTheKey(ServiceTestCase):
    SERVICE_ARGS = ("--api-key", "sk-right")

    def test_controls_with_and_without_the_key(self):
        # Regression: with --api-key, anyone could fail or reset the service's requests.
        cases = [(None, {}, 401), ("sk-wrong", {}, 401),
                 (None, {"api-key": "sk-wrong"}, 401),
                 ("sk-right", {}, 200), (None, {"api-key": "sk-right"}, 200)]
        for key, headers, status in cases:
            with self.subTest(key=key, headers=headers):
                client = Client(self.service, key=key, prefix="")
                answer = client.request("POST", "/_control/fail", {"status": 500, "count": 0},
                                        headers=headers, beta=False, validate=False)
                self.assertEqual(answer.status, status, answer.raw)
                if status == 401:
                    self.assertError(answer, 401, "API key")
        self.client.key = "sk-right"
        self.assertEqual(self.client.get("/models").status, 200)  # no failure was set


if __name__ == "__main__":
    unittest.main()
