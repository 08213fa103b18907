"""Uploads: parts assembled in the order named into an ordinary file, sizes and digests checked,
nothing left behind by a refused, cancelled or completed upload. Every answer is validated
against the API description by the test client."""

import hashlib
import os
import sys
import unittest

from svc_testlib import REPO, Client, ServiceTestCase, raw_exchange

sys.path.insert(0, os.path.join(REPO, "tools", "assistants-service"))
import check_data  # noqa: E402


class UploadTest(ServiceTestCase):
    def create(self, size, purpose="batch", client=None, filename="big.jsonl", **extra):
        body = {"filename": filename, "purpose": purpose, "bytes": size,
                "mime_type": "text/jsonl"}
        body.update(extra)
        return (client or self.client).ok("POST", "/uploads", body, beta=False)

    def part(self, upload_id, data, client=None):
        return (client or self.client).upload("blob", data, purpose=None, field="data",
                                              path="/uploads/%s/parts" % upload_id)

    def parts_on_disk(self):
        return sorted(os.listdir(os.path.join(self.service.data_dir, "parts")))

    def test_parts_become_one_file_in_the_order_named(self):
        pieces = [b"first-", b"second-", b"third"]
        data = b"".join(pieces)
        upload = self.create(len(data))
        self.assertEqual((upload["object"], upload["status"], upload["bytes"], upload["file"]),
                         ("upload", "pending", len(data), None))
        self.assertEqual(upload["expires_at"] - upload["created_at"], 3600)
        parts = []
        # Sent out of order: the order of part_ids decides.
        for piece in (pieces[2], pieces[0], pieces[1]):
            answer = self.part(upload["id"], piece)
            self.assertEqual(answer.status, 200, answer.raw)
            self.assertEqual(answer.json["upload_id"], upload["id"])
            parts.append(answer.json["id"])
        done = self.client.ok("POST", "/uploads/%s/complete" % upload["id"], {
            "part_ids": [parts[1], parts[2], parts[0]],
            "md5": hashlib.md5(data).hexdigest()}, beta=False)
        self.assertEqual(done["status"], "completed")
        made = done["file"]
        self.assertEqual((made["bytes"], made["purpose"], made["filename"], made["object"]),
                         (len(data), "batch", "big.jsonl", "file"))
        content = self.client.get("/files/%s/content" % made["id"], beta=False)
        self.assertEqual(content.raw, data)
        self.assertEqual(self.client.ok("GET", "/files/" + made["id"], beta=False)["bytes"],
                         len(data))
        self.assertFalse(set(parts) & set(self.parts_on_disk()))
        # A completed upload takes nothing more.
        self.assertError(self.part(upload["id"], b"x"), 400, "completed")
        self.assertError(self.client.post("/uploads/%s/cancel" % upload["id"], beta=False), 400)

    def test_sizes_above_four_gigabytes_are_kept_whole(self):
        big = 5 * 1024 ** 3 + 7  # past 32 bits
        upload = self.create(big, purpose="fine-tune")
        self.assertEqual(upload["bytes"], big)
        part = self.part(upload["id"], b"only a little").json["id"]
        self.assertError(self.client.post("/uploads/%s/complete" % upload["id"],
                                          {"part_ids": [part]}, beta=False), 400,
                         "hold 13 bytes, the upload was created for %d" % big)

    def test_refusals_leave_nothing_stored(self):
        upload = self.create(10, filename="refused.jsonl")
        first = self.part(upload["id"], b"12345678").json["id"]
        path = "/uploads/%s/complete" % upload["id"]
        cases = [
            # (what is sent, status, fragment of the message)
            (lambda: self.part(upload["id"], b"abc"), 400, "its parts would hold 11"),
            (lambda: self.client.post(path, {"part_ids": [first]}, beta=False), 400,
             "hold 8 bytes"),
            (lambda: self.client.post(path, {"part_ids": [first, first]}, beta=False), 400,
             "more than once"),
            (lambda: self.client.post(path, {"part_ids": ["part_nope"]}, beta=False), 400,
             "no part 'part_nope'"),
            (lambda: self.client.post(path, {}, beta=False), 400, "part_ids"),
            (lambda: self.client.post("/uploads/upload_nope/complete", {"part_ids": []},
                                      beta=False), 404, "upload_nope"),
            (lambda: self.client.upload("blob", b"x", purpose=None, field="other",
                                        path="/uploads/%s/parts" % upload["id"]), 400,
             "other"),
        ]
        for send, status, fragment in cases:
            with self.subTest(fragment=fragment):
                self.assertError(send(), status, fragment)
        second = self.part(upload["id"], b"90").json["id"]
        self.assertError(self.client.post(path, {"part_ids": [first, second], "md5": "0" * 32},
                                          beta=False), 400, "MD5")
        listed = self.client.ok("GET", "/files", beta=False)["data"]
        self.assertFalse([f for f in listed if f["filename"] == "refused.jsonl"])
        files_dir = os.path.join(self.service.data_dir, "files")
        # A refused completion leaves no assembled bytes behind, and the upload still pending.
        self.assertFalse([n for n in os.listdir(files_dir) if n.startswith(".upload-")])
        done = self.client.ok("POST", path, {"part_ids": [first, second]}, beta=False)
        self.assertEqual(done["file"]["bytes"], 10)

    def test_an_oversized_part_is_refused_before_its_body_is_read(self):
        upload = self.create(200 * 1024 * 1024, filename="oversized.jsonl")
        before = self.parts_on_disk()
        head = ("POST /v1/uploads/%s/parts HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer k\r\n"
                "Content-Type: multipart/form-data; boundary=b\r\nContent-Length: %d\r\n\r\n"
                % (upload["id"], 100 * 1024 * 1024)).encode("ascii")
        answer = raw_exchange(self.service.port, head + b"--b\r\n", shutdown_write=True)
        self.assertTrue(answer.startswith(b"HTTP/1.1 400"), answer[:200])
        self.assertIn(b"at most 67108864 bytes", answer)
        self.assertEqual(self.parts_on_disk(), before)

    def test_cancel_removes_the_parts(self):
        upload = self.create(4)
        before = self.parts_on_disk()
        part = self.part(upload["id"], b"ab").json["id"]
        self.assertEqual(self.parts_on_disk(), sorted(before + [part]))
        cancelled = self.client.ok("POST", "/uploads/%s/cancel" % upload["id"], beta=False)
        self.assertEqual(cancelled["status"], "cancelled")
        self.assertEqual(self.parts_on_disk(), before)
        self.assertError(self.part(upload["id"], b"cd"), 400, "cancelled")

    def test_invalid_creations(self):
        good = {"filename": "a.jsonl", "purpose": "batch", "bytes": 3, "mime_type": "text/jsonl"}
        cases = [("purpose", "banana"), ("bytes", -1), ("bytes", 9 * 1024 ** 3), ("bytes", True),
                 ("mime_type", "not a type"), ("filename", ""),
                 ("expires_after", {"anchor": "created_at", "seconds": 10})]
        for name, value in cases:
            with self.subTest(name=name, value=value):
                error = self.assertError(self.client.post("/uploads", dict(good, **{name: value}),
                                                          beta=False), 400)
                self.assertEqual(error["param"], name)
        error = self.assertError(self.client.post("/uploads", {"filename": "a"}, beta=False), 400)
        self.assertEqual(error["code"], "missing_required_parameter")

    def test_azure_form_and_file_expiry(self):
        azure = Client(self.service, prefix="/openai/deployments/any", azure=True)
        upload = self.create(2, purpose="assistants", client=azure,
                             expires_after={"anchor": "created_at", "seconds": 7200})
        part = self.part(upload["id"], b"hi", client=azure).json["id"]
        done = azure.ok("POST", "/uploads/%s/complete" % upload["id"], {"part_ids": [part]},
                        beta=False)
        self.assertEqual(done["file"]["expires_at"] - done["file"]["created_at"], 7200)

    def test_a_completed_upload_leaves_a_consistent_data_folder(self):
        upload = self.create(3)
        part = self.part(upload["id"], b"abc").json["id"]
        self.client.ok("POST", "/uploads/%s/complete" % upload["id"], {"part_ids": [part]},
                       beta=False)
        problems, _, _ = check_data.check(self.service.data_dir)
        self.assertEqual(problems, [])


if __name__ == "__main__":
    unittest.main()
