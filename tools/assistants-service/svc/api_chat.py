"""Chat completions: the answer to the last user message (see `replies`: tool outputs, function
calls, structured output, or the answer engine), plain or streamed as "chat.completion.chunk"
events with tool-call deltas, ending with "data: [DONE]".

The model is deterministic, so the n choices are alike, a seed changes nothing, and the chosen
token always has probability 1: logprobs are 0.0 and the top logprobs list only that token
(every other token has probability 0, whose logarithm JSON cannot write). "stop" cuts the text
before the first stop sequence; max_completion_tokens (or max_tokens) cuts it after that many
tokens, with finish reason "length".
"""

import json
import re
import secrets

from . import tool_calls
from . import validation as v
from .answers import answer
from .replies import TextFormat, Turn, compose
from .routing import Response
from .storage import new_id, now
from .stream_events import argument_pieces

MEMBERS = ("model", "messages", "audio", "frequency_penalty", "function_call", "functions",
           "logit_bias", "logprobs", "max_completion_tokens", "max_tokens", "metadata",
           "modalities", "moderation", "n", "parallel_tool_calls", "prediction",
           "presence_penalty", "prompt_cache_key", "prompt_cache_options",
           "prompt_cache_retention", "reasoning_effort", "response_format",
           "safety_identifier", "seed", "service_tier", "stop", "store", "stream",
           "stream_options", "temperature", "tool_choice", "tools", "top_logprobs", "top_p",
           "user", "verbosity", "web_search_options")
ROLES = ("system", "developer", "user", "assistant", "tool", "function")
# Content parts of a user message, and what each counts as in the answer.
USER_PARTS = {"text": None, "image_url": "image", "input_audio": "audio clip", "file": "file"}
REASONING_EFFORTS = ("none", "minimal", "low", "medium", "high", "xhigh", "max")
TOKEN = re.compile(r"\w+", re.UNICODE)
PIECE = re.compile(r"\S+\s*")


def _tokens(text):
    return len(TOKEN.findall(text or ""))


# Checking the request.

def _content(message, where):
    content = message.get("content")
    if content is None or isinstance(content, str):
        v.expect(content is not None or message["role"] == "assistant",
                 "Missing required parameter: '%s.content'." % where, where + ".content")
        return
    v.expect(isinstance(content, list), "Invalid type for '%s.content': expected a string or "
             "an array of content parts." % where, where + ".content")
    allowed = USER_PARTS if message["role"] == "user" else ("text", "refusal")
    for index, part in enumerate(content):
        at = "%s.content[%d]" % (where, index)
        v.expect(isinstance(part, dict) and part.get("type") in allowed, "Invalid value for "
                 "'%s.type': expected one of %s." % (at, ", ".join(allowed)), at + ".type")
        kind = part["type"]
        if kind in ("text", "refusal"):
            v.expect(isinstance(part.get(kind), str), "Missing required parameter: '%s.%s'."
                     % (at, kind), "%s.%s" % (at, kind))
        elif kind == "image_url":
            url = part.get("image_url")
            v.expect(isinstance(url, dict) and isinstance(url.get("url"), str),
                     "Missing required parameter: '%s.image_url.url'." % at,
                     at + ".image_url.url")
        elif kind == "input_audio":
            audio = part.get("input_audio")
            v.expect(isinstance(audio, dict) and isinstance(audio.get("data"), str) and
                     audio.get("format") in ("wav", "mp3"), "Invalid '%s.input_audio': "
                     "expected its 'data' and a 'format' of 'wav' or 'mp3'." % at,
                     at + ".input_audio")
        else:
            file_part = part.get("file")
            v.expect(isinstance(file_part, dict) and any(isinstance(file_part.get(name), str)
                                                    for name in ("file_id", "file_data")),
                     "Invalid '%s.file': expected a 'file_id' or 'file_data'." % at,
                     at + ".file")


def _messages(body):
    messages = body["messages"]
    v.expect(isinstance(messages, list) and messages, "Invalid 'messages': expected a "
             "non-empty array of messages.", "messages")
    for index, message in enumerate(messages):
        where = "messages[%d]" % index
        v.expect(isinstance(message, dict) and message.get("role") in ROLES,
                 "Invalid value for '%s.role': expected one of %s." % (where, ", ".join(ROLES)),
                 where + ".role")
        _content(message, where)
        if message["role"] == "tool":
            v.expect(isinstance(message.get("tool_call_id"), str), "Missing required "
                     "parameter: '%s.tool_call_id'." % where, where + ".tool_call_id")
        calls = message.get("tool_calls")
        if message["role"] == "assistant" and calls is not None:
            v.expect(isinstance(calls, list) and all(
                isinstance(c, dict) and isinstance(c.get("id"), str) and isinstance(
                    c.get("function"), dict) and isinstance(c["function"].get("name"), str)
                for c in calls), "Invalid '%s.tool_calls': expected calls with an 'id' and "
                "a 'function' with its 'name'." % where, where + ".tool_calls")
    return messages


def text_of(content):
    if isinstance(content, str):
        return content
    if isinstance(content, list):
        return " ".join(part.get("text", "") for part in content if part.get("type") == "text")
    return ""


def _last_user(messages):
    return next((i for i in range(len(messages) - 1, -1, -1)
                 if messages[i]["role"] == "user"), -1)


def _attachments(messages):
    counts = {}
    last = _last_user(messages)
    if last >= 0 and isinstance(messages[last].get("content"), list):
        for part in messages[last]["content"]:
            kind = USER_PARTS.get(part["type"])
            if kind:
                counts[kind] = counts.get(kind, 0) + 1
    return counts


def _outputs(messages):
    """(name, output) of the tool messages after the last user message; each must answer a
    call of an earlier assistant message."""
    names = {}
    outputs = []
    for index, message in enumerate(messages):
        if message["role"] == "assistant":
            for call in message.get("tool_calls") or []:
                names[call["id"]] = call["function"]["name"]
        if index <= _last_user(messages):
            continue
        if message["role"] == "tool":
            name = names.get(message["tool_call_id"])
            v.expect(name is not None, "Invalid parameter: messages with role 'tool' must be a "
                     "response to a preceding message with 'tool_calls' (no call has the id "
                     "'%s')." % message["tool_call_id"], "messages[%d].tool_call_id" % index)
            outputs.append((name, text_of(message.get("content"))))
        elif message["role"] == "function":
            outputs.append((str(message.get("name", "")), text_of(message.get("content"))))
    return outputs


def _text_format(body):
    fmt = body.get("response_format")
    if fmt is None:
        return None
    v.expect(isinstance(fmt, dict) and fmt.get("type") in ("text", "json_object", "json_schema"),
             "Invalid value for 'response_format.type': expected 'text', 'json_object' or "
             "'json_schema'.", "response_format.type")
    if fmt["type"] == "text":
        return None
    if fmt["type"] == "json_object":
        return TextFormat("json_object")
    json_schema = fmt.get("json_schema")
    v.expect(isinstance(json_schema, dict) and isinstance(json_schema.get("name"), str) and json_schema["name"],
             "Missing required parameter: 'response_format.json_schema.name'.",
             "response_format.json_schema.name")
    schema = json_schema.get("schema", {"type": "object"})
    v.expect(isinstance(schema, dict), "Invalid type for 'response_format.json_schema.schema': "
             "expected an object.", "response_format.json_schema.schema")
    return TextFormat("json_schema", schema, json_schema["name"], "response_format.json_schema.schema")


def _integer(body, name, low, high, default=None):
    value = body.get(name)
    if value is None:
        return default
    v.expect(isinstance(value, int) and not isinstance(value, bool) and low <= value <= high,
             "Invalid '%s': expected an integer from %d to %d." % (name, low, high), name)
    return value


def _boolean(body, name, default=False):
    value = body.get(name)
    if value is None:
        return default
    v.expect(isinstance(value, bool), "Invalid type for '%s': expected a boolean." % name, name)
    return value


def _stops(body):
    stop = body.get("stop")
    if stop is None:
        return []
    stops = [stop] if isinstance(stop, str) else stop
    v.expect(isinstance(stops, list) and len(stops) <= 4 and all(
        isinstance(s, str) and s for s in stops), "Invalid 'stop': expected a string or an "
        "array of up to 4 non-empty strings.", "stop")
    return stops


class Options:
    """The members of a request that shape every choice of its answer."""

    def __init__(self, body):
        self.n = _integer(body, "n", 1, 128, 1)
        self.stops = _stops(body)
        self.logprobs = _boolean(body, "logprobs")
        self.top_logprobs = _integer(body, "top_logprobs", 0, 20)
        v.expect(self.top_logprobs is None or self.logprobs, "Invalid 'top_logprobs': it needs "
                 "'logprobs' set to true.", "top_logprobs")
        self.max_tokens = _integer(body, "max_completion_tokens", 1, 1 << 31)
        if self.max_tokens is None:
            self.max_tokens = _integer(body, "max_tokens", 1, 1 << 31)
        _integer(body, "seed", -(1 << 63), (1 << 63) - 1)
        effort = body.get("reasoning_effort")
        v.expect(effort is None or effort in REASONING_EFFORTS, "Invalid value for "
                 "'reasoning_effort': expected one of %s." % ", ".join(REASONING_EFFORTS),
                 "reasoning_effort")
        self.reasoning = effort not in (None, "none")
        self.stream = _boolean(body, "stream")
        options = body.get("stream_options")
        v.expect(options is None or self.stream, "The 'stream_options' parameter is only "
                 "allowed when 'stream' is enabled.", "stream_options")
        v.expect(options is None or isinstance(options, dict), "Invalid type for "
                 "'stream_options': expected an object.", "stream_options")
        self.include_usage = _boolean(options or {}, "include_usage")


# Answering.

def _cut(text, options):
    """(text, finish reason) after the stop sequences and the token limit."""
    finish = "stop"
    for stop in options.stops:
        at = text.find(stop)
        if at >= 0:
            text = text[:at]
    if options.max_tokens is not None:
        pieces = PIECE.findall(text)
        if len(pieces) > options.max_tokens:
            text = "".join(pieces[:options.max_tokens])
            finish = "length"
    return text, finish


def _logprob(token, options):
    entry = {"token": token, "logprob": 0.0, "bytes": list(token.encode("utf-8"))}
    return dict(entry, top_logprobs=[dict(entry)] if options.top_logprobs else [])


class Choice:
    """One choice: `text` or `calls` (a list of (id, name, arguments)), its finish reason."""

    def __init__(self, index, reply, options):
        self.index = index
        self.calls = [("call_" + secrets.token_hex(12), c.name, c.arguments)
                      for c in reply.calls]
        self.text, self.finish = (None, "tool_calls") if self.calls else _cut(reply.text,
                                                                             options)
        self.pieces = PIECE.findall(self.text or "") or ([self.text] if self.text else [])

    def message(self):
        message = {"role": "assistant", "content": self.text, "refusal": None,
                   "annotations": []}
        if self.calls:
            message["tool_calls"] = [{"id": ident, "type": "function",
                                      "function": {"name": name, "arguments": arguments}}
                                     for ident, name, arguments in self.calls]
        return message

    def logprobs(self, options):
        if not options.logprobs:
            return None
        content = None if self.calls else [_logprob(p, options) for p in self.pieces]
        return {"content": content, "refusal": None}

    def completion_text(self):
        return self.text or "".join(arguments for _, _, arguments in self.calls)


def _usage(messages, choices, summary):
    prompt = sum(_tokens(text_of(m.get("content"))) for m in messages)
    reasoning = _tokens(summary) * len(choices)
    completion = sum(_tokens(c.completion_text()) for c in choices) + reasoning
    return {"prompt_tokens": prompt, "completion_tokens": completion,
            "total_tokens": prompt + completion,
            "prompt_tokens_details": {"cached_tokens": 0, "audio_tokens": 0},
            "completion_tokens_details": {"reasoning_tokens": reasoning, "audio_tokens": 0,
                                          "accepted_prediction_tokens": 0,
                                          "rejected_prediction_tokens": 0}}


def create(req):
    body = req.json(allowed=MEMBERS, required=("model", "messages"))
    model = v.string(body, "model", nullable=False)
    messages = _messages(body)
    options = Options(body)
    tools = body.get("tools") or []
    v.expect(isinstance(tools, list), "Invalid type for 'tools': expected an array.", "tools")
    functions = tool_calls.chat_functions(tools)
    choice = tool_calls.chat_choice(body.get("tool_choice"), functions)
    last = _last_user(messages)
    turn = Turn(text_of(messages[last].get("content")) if last >= 0 else "", functions, choice,
                _boolean(body, "parallel_tool_calls", True), None, _outputs(messages),
                _text_format(body), _attachments(messages), options.reasoning)
    reply = compose(turn, lambda question: answer(question, None, "local model"))
    choices = [Choice(index, reply, options) for index in range(options.n)]
    ident, created = new_id("chatcmpl-"), now()
    usage = _usage(messages, choices, reply.summary or "")
    if options.stream:
        return Response(stream=_chunks(ident, created, model, choices, options, usage),
                        content_type="text/event-stream")
    return {"id": ident, "object": "chat.completion", "created": created, "model": model,
            "choices": [{"index": c.index, "message": c.message(),
                         "logprobs": c.logprobs(options), "finish_reason": c.finish}
                        for c in choices],
            "usage": usage}


# Streaming.

def _chunks(ident, created, model, choices, options, usage):
    def chunk(index, delta, finish=None, logprobs=None):
        data = {"id": ident, "object": "chat.completion.chunk", "created": created,
                "model": model, "choices": [{"index": index, "delta": delta,
                                             "logprobs": logprobs, "finish_reason": finish}]}
        if options.include_usage:
            data["usage"] = None
        return _data(data)

    for choice in choices:
        if choice.calls:
            yield chunk(choice.index, {"role": "assistant", "content": None, "refusal": None})
            for number, (call_id, name, arguments) in enumerate(choice.calls):
                yield chunk(choice.index, {"tool_calls": [{
                    "index": number, "id": call_id, "type": "function",
                    "function": {"name": name, "arguments": ""}}]})
                for piece in argument_pieces(arguments):
                    yield chunk(choice.index, {"tool_calls": [{
                        "index": number, "function": {"arguments": piece}}]})
        else:
            yield chunk(choice.index, {"role": "assistant", "content": "", "refusal": None})
            for piece in choice.pieces:
                logprobs = None
                if options.logprobs:
                    logprobs = {"content": [_logprob(piece, options)], "refusal": None}
                yield chunk(choice.index, {"content": piece}, logprobs=logprobs)
        yield chunk(choice.index, {}, choice.finish)
    if options.include_usage:
        yield _data({"id": ident, "object": "chat.completion.chunk", "created": created,
                     "model": model, "choices": [], "usage": usage})
    yield b"data: [DONE]\n\n"


def _data(data):
    return ("data: %s\n\n" % json.dumps(data, ensure_ascii=False,
                                        separators=(",", ":"))).encode("utf-8")
