"""Streams of every item kind: responses (reasoning, function calls, messages) with each event
validated against its schema, background responses streamed and resumed after a sequence
number, chat completion chunks with tool-call deltas and the usage chunk; and the request id
that every answer carries."""

import http.client
import json
import unittest

from svc_testlib import ApiDescription, ServiceTestCase, raw_exchange
from test_responses import parse_events
from test_tools import TOOLS, WEATHER, chat_tool


class ResponseStreams(ServiceTestCase):
    def stream(self, method, path, body=None):
        conn = http.client.HTTPConnection("127.0.0.1", self.service.port, timeout=30)
        try:
            conn.request(method, "/v1" + path, body=json.dumps(body) if body else None,
                         headers={"Authorization": "Bearer test-key",
                                  "Content-Type": "application/json"})
            answer = conn.getresponse()
            raw = answer.read()
            self.assertEqual(answer.status, 200, raw[:300])
            self.assertTrue(answer.getheader("x-request-id", "").startswith("req_"))
            return parse_events(raw)
        finally:
            conn.close()

    def test_reasoning_and_function_calls_stream_in_order(self):
        events = self.stream("POST", "/responses", {
            "model": "m", "stream": True, "tools": TOOLS, "reasoning": {"effort": "high"},
            "input": "Get weather in Paris for 2 days and what time it tells"})
        names = [name for name, _ in events]
        self.assertEqual([data["sequence_number"] for _, data in events],
                         list(range(len(events))))
        final = events[-1][1]["response"]
        self.assertEqual([i["type"] for i in final["output"]],
                         ["reasoning", "function_call", "function_call"])
        reasoning = ["response.output_item.added", "response.reasoning_summary_part.added"] + \
            ["response.reasoning_summary_text.delta"] * names.count(
                "response.reasoning_summary_text.delta") + [
            "response.reasoning_summary_text.done", "response.reasoning_summary_part.done",
            "response.output_item.done"]
        self.assertEqual(names[:2], ["response.created", "response.in_progress"])
        self.assertEqual(names[2:2 + len(reasoning)], reasoning)
        summary = "".join(d["delta"] for n, d in events
                          if n == "response.reasoning_summary_text.delta")
        self.assertEqual(summary, final["output"][0]["summary"][0]["text"])
        for index, call in enumerate(final["output"][1:], start=1):
            mine = [(n, d) for n, d in events if d.get("output_index") == index]
            self.assertEqual(mine[0][1]["item"]["arguments"], "")
            self.assertEqual([n for n, _ in mine][-2:], [
                "response.function_call_arguments.done", "response.output_item.done"])
            deltas = [d["delta"] for n, d in mine if n.endswith("arguments.delta")]
            self.assertEqual("".join(deltas), call["arguments"])
            self.assertEqual(mine[-1][1]["item"], call)
        self.assertGreater(len(deltas), 1)
        self.assertEqual(names[-1], "response.completed")

    def test_background_stream_runs_to_completion_and_resumes(self):
        events = self.stream("POST", "/responses", {
            "model": "m", "stream": True, "background": True, "input": "Solve 5x = 20 please"})
        self.assertEqual(events[0][1]["response"]["status"], "queued")
        final = events[-1][1]["response"]
        self.assertEqual((events[-1][0], final["status"]), ("response.completed", "completed"))
        for after in (3, 0, len(events) - 2):
            resumed = self.stream("GET", "/responses/%s?stream=true&starting_after=%d"
                                  % (final["id"], after))
            self.assertEqual(resumed, events[after + 1:])
        self.assertEqual(self.client.ok("GET", "/responses/" + final["id"], beta=False), final)

    def test_background_without_stream_completes_by_reads_streaming_or_is_cancelled(self):
        queued = self.client.ok("POST", "/responses", {
            "model": "m", "background": True, "input": "Solve x + 1 = 4"}, beta=False)
        self.assertEqual(queued["status"], "queued")
        # Streaming a response still queued runs it; a later replay gives the same events.
        events = self.stream("GET", "/responses/%s?stream=true" % queued["id"])
        self.assertIn("x = 3", events[-1][1]["response"]["output"][0]["content"][0]["text"])
        self.assertEqual(self.stream("GET", "/responses/%s?stream=true" % queued["id"]), events)
        other = self.client.ok("POST", "/responses", {
            "model": "m", "background": True, "input": "hi"}, beta=False)
        self.assertEqual(self.client.ok("POST", "/responses/%s/cancel" % other["id"],
                                        beta=False)["status"], "cancelled")
        for query, param in (("stream=true", "response_id"),
                             ("stream=true&starting_after=x", "starting_after"),
                             ("stream=maybe", "stream")):
            with self.subTest(query=query):
                answer = self.client.get("/responses/%s?%s" % (other["id"], query), beta=False)
                self.assertEqual(self.assertError(answer, 400)["param"], param)


def chat_chunks(raw):
    """The chunks of a chat completion stream, each validated, and whether it ended [DONE]."""
    api = ApiDescription.get()
    schema = api.schema("CreateChatCompletionStreamResponse")
    blocks = [b for b in raw.decode("utf-8").split("\n\n") if b.strip()]
    chunks = []
    for block in blocks[:-1]:
        assert block.startswith("data: "), block
        chunk = json.loads(block[len("data: "):])
        api.validate(chunk, schema, "chat.completion.chunk")
        chunks.append(chunk)
    return chunks, blocks[-1] == "data: [DONE]"


class ChatStreams(ServiceTestCase):
    def chat_stream(self, **members):
        body = {"model": "m", "stream": True}
        body.update(members)
        answer = self.client.request("POST", "/chat/completions", body, beta=False,
                                     validate=False)
        self.assertEqual(answer.status, 200, answer.raw[:300])
        self.assertEqual(answer.header("content-type"), "text/event-stream")
        return chat_chunks(answer.raw)

    def test_tool_call_deltas_assemble_into_the_calls(self):
        chunks, done = self.chat_stream(
            messages=[{"role": "user", "content": "Get weather in Paris, tells time"}],
            tools=[chat_tool(t) for t in TOOLS], stream_options={"include_usage": True})
        self.assertTrue(done)
        calls = {}
        for chunk in chunks[:-1]:
            self.assertIsNone(chunk["usage"])
            for delta in chunk["choices"][0]["delta"].get("tool_calls", []):
                call = calls.setdefault(delta["index"], {"name": "", "arguments": ""})
                if "id" in delta:
                    call["name"] = delta["function"]["name"]
                call["arguments"] += delta["function"].get("arguments", "")
        self.assertEqual([(calls[i]["name"], json.loads(calls[i]["arguments"]))
                          for i in sorted(calls)],
                         [("get_weather", {"city": "Paris", "days": 0}),
                          ("clock", {"zone": "UTC"})])
        self.assertEqual(chunks[-2]["choices"][0]["finish_reason"], "tool_calls")
        self.assertEqual(chunks[-1]["choices"], [])
        self.assertGreater(chunks[-1]["usage"]["completion_tokens"], 0)

    def test_text_chunks_per_choice_with_logprobs(self):
        chunks, done = self.chat_stream(
            messages=[{"role": "user", "content": "Solve 2x = 10"}], n=2, logprobs=True)
        self.assertTrue(done)
        for index in (0, 1):
            mine = [c["choices"][0] for c in chunks if c["choices"][0]["index"] == index]
            self.assertEqual(mine[0]["delta"]["role"], "assistant")
            text = "".join(c["delta"].get("content") or "" for c in mine)
            self.assertIn("x = 5", text)
            self.assertEqual("".join(t["token"] for c in mine[1:-1]
                                     for t in c["logprobs"]["content"]), text)
            self.assertEqual(mine[-1]["finish_reason"], "stop")
        self.assertTrue(all("usage" not in c for c in chunks))


class RequestIds(ServiceTestCase):
    def test_every_answer_carries_one(self):
        answers = [self.client.get("/models", beta=False),
                   self.client.get("/responses/resp_missing", beta=False),
                   self.client.post("/chat/completions", {"model": "m"}, beta=False),
                   self.client.request("POST", "/chat/completions", {
                       "model": "m", "stream": True, "tools": [chat_tool(WEATHER)],
                       "messages": [{"role": "user", "content": "hi"}]}, beta=False,
                       validate=False)]
        ids = [a.header("x-request-id") for a in answers]
        self.assertEqual([a.status for a in answers], [200, 404, 400, 200])
        self.assertTrue(all(i and i.startswith("req_") for i in ids), ids)
        self.assertEqual(len(set(ids)), len(ids))
        # A request line the parser refuses is answered (400) with an id too.
        raw = raw_exchange(self.service.port, b"BROKEN\r\n\r\n")
        self.assertIn(b"\r\nx-request-id: req_", raw)


if __name__ == "__main__":
    unittest.main()
