"""Batches: the input file's requests run through the service's own endpoints, completing at
status read number --run-polls with an output and an error file that keep every custom_id; a
faulty input file fails the batch with errors naming its lines. Every answer is validated
against the API description by the test client."""

import json
import unittest

from svc_testlib import Client, ServiceTestCase, Service


def jsonl(*items):
    return "".join(json.dumps(item) + "\n" for item in items).encode("utf-8")


def line(custom_id, url, body):
    return {"custom_id": custom_id, "method": "POST", "url": url, "body": body}


class BatchTest(ServiceTestCase):
    SERVICE_ARGS = ("--run-polls", "3")

    def input_file(self, data, purpose="batch", client=None):
        answer = (client or self.client).upload("requests.jsonl", data, purpose=purpose)
        self.assertEqual(answer.status, 200, answer.raw)
        return answer.json["id"]

    def create(self, file_id, endpoint, client=None, **extra):
        body = {"input_file_id": file_id, "endpoint": endpoint, "completion_window": "24h"}
        body.update(extra)
        return (client or self.client).ok("POST", "/batches", body, beta=False)

    def read(self, batch_id, client=None):
        return (client or self.client).ok("GET", "/batches/" + batch_id, beta=False)

    def lines_of(self, file_id):
        raw = self.client.get("/files/%s/content" % file_id, beta=False).raw
        return [json.loads(text) for text in raw.decode("utf-8").splitlines()]

    def test_chat_batch_completes_at_the_third_read_with_output_and_error_files(self):
        file_id = self.input_file(jsonl(
            line("solve", "/v1/chat/completions", {"model": "gpt-4o", "messages": [
                {"role": "user", "content": "Solve 2x + 3 = 7"}]}),
            line("broken", "/v1/chat/completions", {"model": "gpt-4o"}),
            line("streamed", "/v1/chat/completions", {"model": "gpt-4o", "stream": True,
                                                     "messages": [{"role": "user",
                                                                   "content": "hi"}]}),
            line("echo", "/v1/chat/completions", {"model": "gpt-4o", "messages": [
                {"role": "user", "content": "hello"}]})))
        batch = self.create(file_id, "/v1/chat/completions", metadata={"run": "one"})
        self.assertEqual((batch["object"], batch["status"], batch["metadata"]),
                         ("batch", "validating", {"run": "one"}))
        self.assertEqual(batch["expires_at"] - batch["created_at"], 24 * 3600)
        statuses = [self.read(batch["id"])["status"] for _ in range(2)]
        self.assertEqual(statuses, ["in_progress", "in_progress"])
        done = self.read(batch["id"])
        self.assertEqual(done["status"], "completed")
        self.assertEqual(done["request_counts"], {"total": 4, "completed": 2, "failed": 2})
        self.assertEqual(done["model"], "gpt-4o")
        self.assertGreater(done["usage"]["total_tokens"], 0)
        output = self.lines_of(done["output_file_id"])
        self.assertEqual([o["custom_id"] for o in output], ["solve", "echo"])
        first = output[0]["response"]
        self.assertEqual(first["status_code"], 200)
        self.assertIn("x = 2", first["body"]["choices"][0]["message"]["content"])
        self.assertIsNone(output[0]["error"])
        errors = self.lines_of(done["error_file_id"])
        self.assertEqual([e["custom_id"] for e in errors], ["broken", "streamed"])
        self.assertEqual([e["response"]["status_code"] for e in errors], [400, 400])
        self.assertEqual(errors[0]["error"]["code"], "missing_required_parameter")
        # Later reads change nothing; the output file is an ordinary file of its purpose.
        self.assertEqual(self.read(batch["id"]), done)
        meta = self.client.ok("GET", "/files/" + done["output_file_id"], beta=False)
        self.assertEqual(meta["purpose"], "batch_output")

    def test_embeddings_and_responses_batches_answer_as_their_endpoints_do(self):
        cases = [
            ("/v1/embeddings", {"model": "text-embedding-3-small", "input": "red apple",
                                "dimensions": 8},
             lambda body: len(body["data"][0]["embedding"]) == 8),
            ("/v1/responses", {"model": "gpt-4o-mini", "input": "Solve x - 1 = 4"},
             lambda body: "x = 5" in body["output"][0]["content"][0]["text"]),
            ("/v1/moderations", {"input": "I will kill"},
             lambda body: body["results"][0]["flagged"]),
        ]
        for endpoint, body, check in cases:
            with self.subTest(endpoint=endpoint):
                file_id = self.input_file(jsonl(line("only", endpoint, body)))
                batch = self.create(file_id, endpoint)
                for _ in range(3):
                    batch = self.read(batch["id"])
                self.assertEqual(batch["status"], "completed")
                self.assertNotIn("error_file_id", batch)
                [answered] = self.lines_of(batch["output_file_id"])
                self.assertEqual(answered["custom_id"], "only")
                self.assertTrue(check(answered["response"]["body"]), answered)

    def test_a_faulty_input_file_fails_the_batch_naming_its_lines(self):
        text = (jsonl(line("a", "/v1/embeddings", {"model": "m", "input": "x"}))
                + b"not json\n"
                + jsonl(line("a", "/v1/embeddings", {"model": "m", "input": "y"}),
                        line("b", "/v1/chat/completions", {"model": "m"}),
                        {"custom_id": "c", "method": "GET", "url": "/v1/embeddings", "body": {}}))
        batch = self.create(self.input_file(text), "/v1/embeddings")
        failed = self.read(batch["id"])
        self.assertEqual(failed["status"], "failed")
        found = [(e["line"], e["code"]) for e in failed["errors"]["data"]]
        self.assertEqual(found, [(2, "invalid_json_line"), (3, "duplicate_custom_id"),
                                 (4, "mismatched_endpoint"), (5, "invalid_method")])
        self.assertNotIn("output_file_id", self.read(batch["id"]))

    def test_cancel_and_list(self):
        file_id = self.input_file(jsonl(line("a", "/v1/embeddings", {"model": "m",
                                                                     "input": "x"})))
        made = [self.create(file_id, "/v1/embeddings")["id"] for _ in range(3)]
        cancelling = self.client.ok("POST", "/batches/%s/cancel" % made[0], beta=False)
        self.assertEqual(cancelling["status"], "cancelling")
        cancelled = self.read(made[0])
        self.assertEqual(cancelled["status"], "cancelled")
        self.assertIn("cancelled_at", cancelled)
        self.assertError(self.client.post("/batches/%s/cancel" % made[0], beta=False), 400,
                         "cancelled")
        page = self.client.ok("GET", "/batches?limit=2", beta=False)
        self.assertEqual([b["id"] for b in page["data"]], made[:0:-1])
        self.assertTrue(page["has_more"])
        self.assertEqual(page["last_id"], made[1])
        rest = self.client.ok("GET", "/batches?limit=2&after=" + page["last_id"], beta=False)
        self.assertEqual(rest["data"][0]["id"], made[0])

    def test_invalid_creations(self):
        batch_file = self.input_file(jsonl(line("a", "/v1/embeddings", {})))
        other = self.input_file(b"{}\n", purpose="assistants")
        cases = [
            ({"endpoint": "/v1/videos"}, 400, "endpoint"),
            ({"endpoint": "/v1/nothing"}, 400, "endpoint"),
            ({"completion_window": "1h"}, 400, "completion_window"),
            ({"input_file_id": other}, 400, "input_file_id"),
            ({"input_file_id": "file-missing"}, 404, "input_file_id"),
            ({"output_expires_after": {"anchor": "created_at", "seconds": 5}}, 400,
             "output_expires_after"),
        ]
        for change, status, param in cases:
            with self.subTest(change=change):
                body = {"input_file_id": batch_file, "endpoint": "/v1/embeddings",
                        "completion_window": "24h"}
                body.update(change)
                error = self.assertError(self.client.post("/batches", body, beta=False), status)
                self.assertEqual(error["param"], param)
        self.assertError(self.client.get("/batches/batch_missing", beta=False), 404)

    def test_azure_form(self):
        azure = Client(self.service, prefix="/openai", azure=True)
        file_id = self.input_file(jsonl(line("z", "/v1/embeddings", {"model": "m",
                                                                     "input": "x"})),
                                  client=azure)
        batch = self.create(file_id, "/v1/embeddings", client=azure)
        for _ in range(3):
            batch = self.read(batch["id"], client=azure)
        self.assertEqual(batch["request_counts"]["completed"], 1)


class OneReadBatchTest(unittest.TestCase):
    def test_with_one_poll_the_first_read_completes(self):
        service = Service("--run-polls", "1")
        try:
            client = Client(service)
            file_id = client.upload("r.jsonl", jsonl(line("a", "/v1/completions", {
                "model": "m", "prompt": "Solve 3y = 12"})), purpose="batch").json["id"]
            batch = client.ok("POST", "/batches", {"input_file_id": file_id,
                                                   "endpoint": "/v1/completions",
                                                   "completion_window": "24h"}, beta=False)
            done = client.ok("GET", "/batches/" + batch["id"], beta=False)
            self.assertEqual((done["status"], done["request_counts"]["completed"]),
                             ("completed", 1))
        finally:
            service.stop()


if __name__ == "__main__":
    unittest.main()
