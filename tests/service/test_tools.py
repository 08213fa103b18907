"""Function tools, tool outputs, structured output, reasoning and attachments on the responses
and chat completions of the service, every answer validated against the API description; and
the schema filler's rules on their own."""

import json
import os
import sys
import unittest

from svc_testlib import REPO, ServiceTestCase

sys.path.insert(0, os.path.join(REPO, "tools", "assistants-service"))
from svc.errors import ApiError  # noqa: E402
from svc.schema_fill import fill  # noqa: E402

WEATHER = {"type": "function", "name": "get_weather", "description": "Weather of a city",
           "parameters": {"type": "object", "properties": {
               "city": {"type": "string"}, "days": {"type": "integer"},
               "unit": {"type": "string", "enum": ["celsius", "fahrenheit"]}},
               "required": ["city", "days"]}}
CLOCK = {"type": "function", "name": "clock", "description": "Tells the time in a zone",
         "parameters": {"type": "object", "properties": {
             "zone": {"type": "string", "enum": ["UTC", "CET"]}}, "required": ["zone"]}}
TOOLS = [WEATHER, CLOCK]


def chat_tool(tool):
    return {"type": "function", "function": {k: tool[k] for k in ("name", "description",
                                                                   "parameters")}}


def text_of(response):
    return "".join(part["text"] for item in response["output"] if item["type"] == "message"
                   for part in item["content"])


class SchemaFiller(unittest.TestCase):
    def test_rules(self):
        question = "Book a table in Lyon for 4 people at 19.5 o'clock, says Ana"
        cases = [
            ({"type": "string"}, "Ana"),
            ({"type": "number"}, 4),
            ({"type": "integer", "minimum": 6}, 6),
            ({"type": "boolean"}, True),
            ({"type": "string", "enum": ["x", "y"]}, "x"),
            ({"const": 7}, 7),
            ({"type": ["null", "string"]}, "Ana"),
            ({"anyOf": [{"type": "null"}, {"type": "integer"}]}, 4),
            ({"type": "array", "items": {"type": "integer"}}, [4]),
            ({"type": "array", "items": {"type": "boolean"}, "minItems": 2}, [True, True]),
            ({"type": "object", "properties": {"a": {"type": "string"}, "b": {"type": "number"}},
              "required": ["b"]}, {"b": 4}),
            ({"$defs": {"P": {"type": "object", "properties": {"n": {"type": "string"}},
                              "required": ["n"]}},
              "type": "object", "properties": {"p": {"$ref": "#/$defs/P"}},
              "required": ["p"]}, {"p": {"n": "Ana"}}),
            ({"allOf": [{"type": "object", "required": ["x"]},
                        {"properties": {"x": {"type": "integer"}}}]}, {"x": 4}),
        ]
        for schema, expected in cases:
            with self.subTest(schema=schema):
                self.assertEqual(fill(schema, question, "p"), expected)

    def test_questions_without_words_or_numbers(self):
        self.assertEqual(fill({"type": "string"}, "all lower case", "p"), "all lower case")
        self.assertEqual(fill({"type": "number"}, "no digits", "p"), 0)
        self.assertEqual(fill({"type": "number"}, "cool to -2.5 now", "p"), -2.5)
        # "3.7.1" is a version, not a number; the number is the 9 after it.
        self.assertEqual(fill({"type": "integer"}, "release 3.7.1 costs 9", "p"), 9)
        self.assertEqual(fill({"type": "integer"}, "order 1%s of 2" % ("0" * 5000), "p"), 2)

    def test_bad_schemas_are_refused_with_the_place(self):
        loop = {"type": "object", "properties": {"next": {"$ref": "#"}}, "required": ["next"]}
        cases = [(loop, "nests deeper"), ({"$ref": "#/$defs/Missing"}, "names nothing"),
                 ({"$ref": "http://example.com/s"}, "only local references"),
                 ({"type": "object", "required": [3]}, "not a property name"),
                 ({"type": "array", "minItems": 10 ** 9}, "more than 10000 members"),
                 ({"type": "array", "minItems": 150, "items": {
                     "type": "array", "minItems": 150, "items": {"type": "integer"}}},
                  "more than 10000 members")]
        for schema, fragment in cases:
            with self.subTest(schema=schema):
                with self.assertRaises(ApiError) as raised:
                    fill(schema, "Q", "text.format.schema")
                self.assertEqual((raised.exception.status, raised.exception.param),
                                 (400, "text.format.schema"))
                self.assertIn(fragment, raised.exception.message)


class ResponsesTools(ServiceTestCase):
    def respond(self, **members):
        body = {"model": "gpt-4o-mini"}
        body.update(members)
        return self.client.ok("POST", "/responses", body, beta=False)

    def test_which_functions_are_called(self):
        both = "Get weather in Paris for 3 days and say what time it tells"
        cases = [  # (question, members, [(name, arguments)])
            ("Get weather in Paris for 3 days", {},
             [("get_weather", {"city": "Paris", "days": 3})]),
            ("What is the weather, Oslo?", {},  # the description's first word: "Weather"
             [("get_weather", {"city": "Oslo", "days": 0})]),
            ("Hello there", {}, []),
            ("Hello there", {"tool_choice": "required"},
             [("get_weather", {"city": "Hello there", "days": 0})]),
            ("Get weather in Rome", {"tool_choice": {"type": "function", "name": "clock"}},
             [("clock", {"zone": "UTC"})]),
            ("Get weather in Rome", {"tool_choice": "none"}, []),
            (both, {}, [("get_weather", {"city": "Paris", "days": 3}),
                        ("clock", {"zone": "UTC"})]),
            (both, {"parallel_tool_calls": False},
             [("get_weather", {"city": "Paris", "days": 3})]),
            (both, {"max_tool_calls": 1}, [("get_weather", {"city": "Paris", "days": 3})]),
            (both, {"tool_choice": {"type": "allowed_tools", "mode": "auto",
                                    "tools": [{"type": "function", "name": "clock"}]}},
             [("clock", {"zone": "UTC"})]),
            ("Hi", {"tool_choice": {"type": "allowed_tools", "mode": "required",
                                    "tools": [{"type": "function", "name": "clock"}]}},
             [("clock", {"zone": "UTC"})]),
        ]
        for question, members, expected in cases:
            with self.subTest(question=question, members=members):
                made = self.respond(input=question, tools=TOOLS, **members)
                calls = [(i["name"], json.loads(i["arguments"])) for i in made["output"]
                         if i["type"] == "function_call"]
                self.assertEqual(calls, expected)
                if not expected:
                    self.assertIn("received your message", text_of(made))

    def test_outputs_answer_by_chain_and_by_full_input(self):
        asked = self.respond(input="Get weather in Paris and what time it tells", tools=TOOLS)
        calls = [item for item in asked["output"] if item["type"] == "function_call"]
        self.assertEqual(len({c["call_id"] for c in calls}), 2)
        outputs = [{"type": "function_call_output", "call_id": c["call_id"], "output": out}
                   for c, out in zip(calls, ["Sunny, 21 C", "12:30"])]
        answered = self.respond(previous_response_id=asked["id"], input=outputs, tools=TOOLS)
        expected = "The tool get_weather returned: Sunny, 21 C\nThe tool clock returned: 12:30"
        self.assertEqual(text_of(answered), expected)
        # The same turn sent whole, without a stored chain; outputs as content parts too.
        whole = self.respond(tools=TOOLS, input=[
            {"role": "user", "content": "Get weather in Paris"},
            {"type": "function_call", "call_id": "c1", "name": "get_weather",
             "arguments": "{}"},
            {"type": "function_call_output", "call_id": "c1",
             "output": [{"type": "input_text", "text": "Rain"}]}])
        self.assertEqual(text_of(whole), "The tool get_weather returned: Rain")
        items = self.client.ok("GET", "/responses/%s/input_items?order=asc" % whole["id"],
                               beta=False)["data"]
        self.assertEqual([i["type"] for i in items],
                         ["message", "function_call", "function_call_output"])

    def test_structured_output_and_reasoning(self):
        schema = {"type": "object", "additionalProperties": False,
                  "properties": {"city": {"type": "string"}, "guests": {"type": "integer"},
                                 "tags": {"type": "array", "items": {"type": "string"}}},
                  "required": ["city", "guests", "tags"]}
        made = self.respond(input="a table in Lyon for 4", reasoning={"effort": "low"},
                            text={"format": {"type": "json_schema", "name": "booking",
                                             "schema": schema, "strict": True}})
        self.assertEqual([i["type"] for i in made["output"]], ["reasoning", "message"])
        self.assertEqual(json.loads(text_of(made)),
                         {"city": "Lyon", "guests": 4, "tags": ["Lyon"]})
        summary = made["output"][0]["summary"]
        self.assertEqual(len(summary), 1)
        self.assertNotIn("\n", summary[0]["text"])
        self.assertGreater(made["usage"]["output_tokens_details"]["reasoning_tokens"], 0)
        echo = self.respond(input="Say hi", text={"format": {"type": "json_object"}},
                            reasoning={"effort": "none"})
        self.assertEqual([i["type"] for i in echo["output"]], ["message"])
        self.assertEqual(json.loads(text_of(echo)), {"echo": "Say hi"})

    def test_images_and_files_are_named(self):
        made = self.respond(input=[{"role": "user", "content": [
            {"type": "input_text", "text": "What do these show?"},
            {"type": "input_image", "image_url": "data:image/png;base64,iVBORw0KGgo="},
            {"type": "input_image", "file_id": "file-1", "detail": "low"},
            {"type": "input_file", "file_data": "data:application/pdf;base64,JVBERi0=",
             "filename": "a.pdf"}]}])
        self.assertTrue(text_of(made).endswith("\nReceived 2 images, 1 file."), text_of(made))

    def test_bad_requests(self):
        cases = [
            ({"tools": TOOLS, "tool_choice": {"type": "function", "name": "nope"}},
             "tool_choice.name"),
            ({"tools": TOOLS, "tool_choice": "sometimes"}, "tool_choice"),
            ({"tools": [dict(WEATHER, parameters=[1])]}, "tools[0].parameters"),
            ({"input": [{"type": "function_call_output", "call_id": "c9", "output": "x"}]},
             "input"),
            ({"input": [{"type": "function_call", "call_id": "c9", "name": "f"}]},
             "input[0].arguments"),
            ({"input": [{"role": "user", "content": [{"type": "input_image"}]}]},
             "input[0].content[0].image_url"),
            ({"text": {"format": {"type": "json_schema", "schema": {}}}}, "text.format.name"),
            ({"text": {"format": {"type": "json_schema", "name": "s", "schema": {
                "type": "object", "properties": {"me": {"$ref": "#"}}, "required": ["me"]}}}},
             "text.format.schema"),
            ({"reasoning": {"effort": "huge"}}, "reasoning.effort"),
            # A background response with such a schema stayed queued, every read failing.
            ({"background": True, "input": "hi", "tools": [dict(WEATHER, parameters={
                "type": "object", "properties": {"me": {"$ref": "#"}}, "required": ["me"]})]},
             "tools[0].parameters"),
            ({"tools": [WEATHER], "tool_choice": "required", "input": "x",
              "parallel_tool_calls": "yes"}, "parallel_tool_calls"),
        ]
        for members, param in cases:
            with self.subTest(param=param):
                body = {"model": "m", "input": "Get weather in Paris"}
                body.update(members)
                error = self.assertError(self.client.post("/responses", body, beta=False), 400)
                self.assertEqual(error["param"], param)


class ChatTools(ServiceTestCase):
    def chat(self, messages, **members):
        body = {"model": "gpt-4o-mini", "messages": messages}
        body.update(members)
        return self.client.ok("POST", "/chat/completions", body, beta=False)

    def test_tool_round_trip(self):
        tools = [chat_tool(t) for t in TOOLS]
        question = {"role": "user", "content": "Get weather in Paris and what time it tells"}
        asked = self.chat([question], tools=tools)
        choice = asked["choices"][0]
        self.assertEqual(choice["finish_reason"], "tool_calls")
        self.assertIsNone(choice["message"]["content"])
        calls = choice["message"]["tool_calls"]
        self.assertEqual([(c["function"]["name"], json.loads(c["function"]["arguments"]))
                          for c in calls],
                         [("get_weather", {"city": "Paris", "days": 0}),
                          ("clock", {"zone": "UTC"})])
        replies = [{"role": "tool", "tool_call_id": c["id"], "content": out}
                   for c, out in zip(calls, ["Sunny", [{"type": "text", "text": "noon"}]])]
        answered = self.chat([question, choice["message"]] + replies, tools=tools)
        self.assertEqual(answered["choices"][0]["message"]["content"],
                         "The tool get_weather returned: Sunny\nThe tool clock returned: noon")
        single = self.chat([question], tools=tools, parallel_tool_calls=False,
                           tool_choice={"type": "function", "function": {"name": "clock"}})
        self.assertEqual([c["function"]["name"] for c in
                          single["choices"][0]["message"]["tool_calls"]], ["clock"])
        stray = self.client.post("/chat/completions", {"model": "m", "messages": [
            question, {"role": "tool", "tool_call_id": "call_x", "content": "?"}]}, beta=False)
        self.assertEqual(self.assertError(stray, 400)["param"], "messages[1].tool_call_id")
        # Calls on a message that is not the assistant's were read unchecked: a 500.
        self.chat([{"role": "user", "content": "hi", "tool_calls": [{}]}])

    def test_formats_parts_and_choice_options(self):
        schema = {"type": "object", "properties": {"n": {"type": "number"}}, "required": ["n"]}
        made = self.chat([{"role": "user", "content": "Pick 12"}], response_format={
            "type": "json_schema", "json_schema": {"name": "pick", "schema": schema}},
            reasoning_effort="medium", seed=7)
        self.assertEqual(json.loads(made["choices"][0]["message"]["content"]), {"n": 12})
        self.assertGreater(made["usage"]["completion_tokens_details"]["reasoning_tokens"], 0)
        parts = self.chat([{"role": "user", "content": [
            {"type": "text", "text": "Look"},
            {"type": "image_url", "image_url": {"url": "https://example.com/a.png"}},
            {"type": "input_audio", "input_audio": {"data": "AAAA", "format": "wav"}},
            {"type": "input_audio", "input_audio": {"data": "AAAA", "format": "mp3"}},
            {"type": "file", "file": {"file_id": "file-1"}}]}])
        self.assertTrue(parts["choices"][0]["message"]["content"].endswith(
            "\nReceived 1 image, 1 file, 2 audio clips."))
        many = self.chat([{"role": "user", "content": "one two three four five"}], n=2,
                         stop=["four"], logprobs=True, top_logprobs=2)
        self.assertEqual(len(many["choices"]), 2)
        first = many["choices"][0]
        self.assertEqual(first["message"]["content"], many["choices"][1]["message"]["content"])
        self.assertNotIn("four", first["message"]["content"])
        tokens = first["logprobs"]["content"]
        self.assertEqual("".join(t["token"] for t in tokens), first["message"]["content"])
        self.assertEqual(tokens[0]["top_logprobs"], [{"token": tokens[0]["token"],
                                                      "logprob": 0.0,
                                                      "bytes": tokens[0]["bytes"]}])
        short = self.chat([{"role": "user", "content": "one two three"}],
                          max_completion_tokens=2)
        self.assertEqual(short["choices"][0]["finish_reason"], "length")
        self.assertEqual(len(short["choices"][0]["message"]["content"].split()), 2)

    def test_bad_requests(self):
        user = {"role": "user", "content": "hi"}
        cases = [({"top_logprobs": 2}, "top_logprobs"),
                 ({"stream_options": {"include_usage": True}}, "stream_options"),
                 ({"n": 0}, "n"),
                 ({"stop": ["a", "b", "c", "d", "e"]}, "stop"),
                 ({"response_format": {"type": "json_schema", "json_schema": {}}},
                  "response_format.json_schema.name"),
                 ({"tools": [{"type": "function", "function": {}}]}, "tools[0].function.name"),
                 ({"tool_choice": {"type": "function", "function": {"name": "x"}}},
                  "tool_choice.function.name"),
                 ({"messages": [{"role": "user", "content": [{"type": "image_url"}]}]},
                  "messages[0].content[0].image_url.url"),
                 ({"messages": [{"role": "tool", "content": "x"}]},
                  "messages[0].tool_call_id")]
        for members, param in cases:
            with self.subTest(param=param):
                body = {"model": "m", "messages": [user]}
                body.update(members)
                error = self.assertError(self.client.post("/chat/completions", body,
                                                          beta=False), 400)
                self.assertEqual(error["param"], param)


if __name__ == "__main__":
    unittest.main()
