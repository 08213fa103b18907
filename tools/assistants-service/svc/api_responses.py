"""Responses: create (plain or streamed as server-sent events), retrieve (also as a stream resumed
after a sequence number), delete, cancel, and the input items of a response. What a response
answers is decided in `replies`: function outputs, function calls, structured output, or the
same engine as runs (equations, file search quoting the stored text with a file citation, and
the echo); with reasoning asked for, a reasoning item with a one-line summary comes first.

A response carries on a conversation ("conversation", the conversation's items are its context
and it adds its input and output to them) or a chain ("previous_response_id", the earlier
response's input and output are its context); the two exclude each other. With "background"
a response starts "queued" and completes at status read number `--run-polls`, so that it can be
cancelled, or at once when it is streamed; otherwise it is complete when created.

The fault control "/_control/cut_stream" makes the next streamed answer stop after a number of
events and drop the connection, without its final event.
"""

import re
import secrets

from . import api_conversations as conversations
from . import tool_calls
from . import validation as v
from .answers import answer
from .api_vector_stores import searchable_chunks
from .errors import bad_request, not_found
from .listing import list_page
from .replies import TextFormat, Turn, compose
from .response_items import (attachments, input_items, item_text, last_user_text, message_item,
                             pending_outputs)
from .routing import Response
from .storage import new_id, now, public
from .stream_events import response_events, sse

KIND = "response"
INPUT_KIND = "response_input"
MEMBERS = ("model", "input", "instructions", "conversation", "previous_response_id", "tools",
           "tool_choice", "temperature", "top_p", "max_output_tokens", "metadata", "include",
           "store", "stream", "stream_options", "background", "parallel_tool_calls", "text",
           "truncation", "user", "reasoning", "service_tier", "max_tool_calls", "top_logprobs",
           "prompt_cache_key", "safety_identifier")
TOOL_TYPES = ("file_search", "code_interpreter", "function")
# Tools of the API description that the service takes and keeps, but never calls.
OTHER_TOOL_TYPES = ("computer", "computer_use_preview", "web_search", "web_search_2025_08_26",
                    "web_search_preview", "web_search_preview_2025_03_11", "mcp",
                    "programmatic_tool_calling", "image_generation", "local_shell", "shell",
                    "custom", "namespace", "tool_search", "apply_patch")
REASONING_EFFORTS = ("none", "minimal", "low", "medium", "high", "xhigh", "max")
WORD = re.compile(r"\S+\s*")


def register(router):
    router.add("POST", "/responses", create)
    router.add("GET", "/responses/{response_id}", retrieve)
    router.add("DELETE", "/responses/{response_id}", delete)
    router.add("POST", "/responses/{response_id}/cancel", cancel)
    router.add("GET", "/responses/{response_id}/input_items", list_input_items)


def _tokens(text):
    return len(WORD.findall(text or ""))


# Checking the request.

def _tools(body):
    tools = body.get("tools")
    if tools is None:
        return []
    v.expect(isinstance(tools, list), "Invalid type for 'tools': expected an array.", "tools")
    for index, tool in enumerate(tools):
        where = "tools[%d]" % index
        v.expect(isinstance(tool, dict) and tool.get("type") in TOOL_TYPES + OTHER_TOOL_TYPES,
                 "Invalid value for '%s.type': expected one of 'function', 'file_search', "
                 "'code_interpreter' or another tool type of the API." % where, where + ".type")
        if tool["type"] in OTHER_TOOL_TYPES:
            continue
        if tool["type"] == "file_search":
            v.id_list(tool.get("vector_store_ids"), where + ".vector_store_ids", 16)
        elif tool["type"] == "code_interpreter":
            container = tool.get("container")
            v.expect(isinstance(container, str) or (isinstance(container, dict) and
                                                    container.get("type") == "auto"),
                     "Missing required parameter: '%s.container'." % where, where + ".container")
        else:
            # The API's function tool always shows its strictness and parameters.
            tool.setdefault("strict", None)
            tool.setdefault("parameters", None)
    return tools


def _text_format(body):
    """The response's "text" member, its format checked."""
    text = body.get("text")
    if text is None:
        return {"format": {"type": "text"}}
    v.expect(isinstance(text, dict), "Invalid type for 'text': expected an object.", "text")
    fmt = text.get("format") or {"type": "text"}
    v.expect(isinstance(fmt, dict) and fmt.get("type") in ("text", "json_schema", "json_object"),
             "Invalid value for 'text.format.type': expected 'text', 'json_schema' or "
             "'json_object'.", "text.format.type")
    if fmt["type"] == "json_schema":
        v.expect(isinstance(fmt.get("name"), str) and fmt["name"], "Missing required "
                 "parameter: 'text.format.name'.", "text.format.name")
        v.expect(isinstance(fmt.get("schema"), dict), "Missing required parameter: "
                 "'text.format.schema'.", "text.format.schema")
    text = dict(text, format=fmt)
    checked = _format_of(text)
    if checked is not None:
        checked.check()
    return text


def _reasoning(body):
    """The response's "reasoning" member, None when not asked for."""
    value = body.get("reasoning")
    if value is None:
        return None
    v.expect(isinstance(value, dict), "Invalid type for 'reasoning': expected an object.",
             "reasoning")
    effort = value.get("effort")
    v.expect(effort is None or effort in REASONING_EFFORTS, "Invalid value for "
             "'reasoning.effort': expected one of %s." % ", ".join(REASONING_EFFORTS),
             "reasoning.effort")
    summary = value.get("summary")
    v.expect(summary in (None, "auto", "concise", "detailed"), "Invalid value for "
             "'reasoning.summary': expected 'auto', 'concise' or 'detailed'.",
             "reasoning.summary")
    return {"effort": effort, "summary": summary}


def _optional_int(body, name, low):
    value = body.get(name)
    v.expect(value is None or (isinstance(value, int) and not isinstance(value, bool)
                               and value >= low),
             "Invalid '%s': expected an integer of at least %d." % (name, low), name)
    return value


def _conversation_id(req, body):
    value = body.get("conversation")
    if value is None:
        return None
    if not conversations.enabled(req):
        raise bad_request("Unrecognized request argument supplied: conversation", "conversation",
                          "unknown_parameter")
    if isinstance(value, dict):
        value = value.get("id")
    v.expect(isinstance(value, str) and value, "Invalid type for 'conversation': expected a "
             "conversation id or an object with its 'id'.", "conversation")
    conversations.load(req, value, "conversation")
    return value


def _store_ids(req, tools):
    """The vector stores of the file search tool, each checked; None without the tool."""
    ids = None
    for index, tool in enumerate(tools):
        if tool["type"] != "file_search":
            continue
        ids = ids or []
        for store_id in tool["vector_store_ids"]:
            if req.app.store.get("vector_store", store_id) is None:
                raise not_found("vector store", store_id, "tools[%d].vector_store_ids" % index)
            if store_id not in ids:
                ids.append(store_id)
    return ids


def _chain(req, previous_id):
    """The items of the chain that ends at `previous_id`, oldest first."""
    items = []
    seen = set()
    while previous_id and previous_id not in seen:
        seen.add(previous_id)
        previous = req.app.store.get(KIND, previous_id)
        if previous is None:
            raise not_found("response", previous_id, "previous_response_id")
        items[:0] = req.app.store.all(INPUT_KIND, previous_id) + previous["output"]
        previous_id = previous.get("previous_response_id")
    return items


# Answering.

def _format_of(text):
    fmt = text["format"]
    if fmt["type"] == "json_object":
        return TextFormat("json_object")
    if fmt["type"] == "json_schema":
        return TextFormat("json_schema", fmt["schema"], fmt["name"], "text.format.schema")
    return None


def _turn(response, context, new_items):
    """What the stored (already checked) members of `response` ask of its answer."""
    items = context + new_items
    functions = tool_calls.responses_functions(response["tools"])
    text_format = _format_of(response["text"])
    reasoning = response.get("reasoning") or {}
    return Turn(last_user_text(new_items) or last_user_text(context), functions,
                tool_calls.responses_choice(response["tool_choice"], functions),
                response["parallel_tool_calls"], response.get("max_tool_calls"),
                pending_outputs(items), text_format, attachments(items),
                reasoning.get("effort") not in (None, "none"))


def _output(req, response, turn):
    """The output items of the answer to `turn`."""
    store_ids = _store_ids(req, response["tools"])
    chunks = None if store_ids is None else searchable_chunks(req, store_ids)
    reply = compose(turn, lambda question: answer(question, None, response["model"], chunks))
    output = []
    if reply.summary is not None:
        output.append({"id": "rs_" + secrets.token_hex(12), "type": "reasoning",
                       "status": "completed",
                       "summary": [{"type": "summary_text", "text": reply.summary}]})
    for call in reply.calls:
        output.append({"id": "fc_" + secrets.token_hex(12), "type": "function_call",
                       "status": "completed", "call_id": "call_" + secrets.token_hex(12),
                       "name": call.name, "arguments": call.arguments})
    if reply.calls:
        return output
    annotations = []
    if reply.search_results is not None:
        results = None
        if "file_search_call.results" in response.get("_include", []):
            top = reply.search_results[0][0] if reply.search_results else 1.0
            results = [{"file_id": chunk.file_id, "filename": chunk.filename, "text": chunk.text,
                        "score": round(score / top, 6), "attributes": {}}
                       for score, chunk in reply.search_results]
        output.append({"id": "fs_" + secrets.token_hex(12), "type": "file_search_call",
                       "status": "completed", "queries": [turn.question], "results": results})
        for cited in reply.annotations:
            file_id = cited["file_citation"]["file_id"]
            name = next((chunk.filename for _, chunk in reply.search_results
                         if chunk.file_id == file_id), "")
            annotations.append({"type": "file_citation", "file_id": file_id, "filename": name,
                                "index": reply.cite_at})
    message = message_item("assistant", reply.text)
    message["content"][0]["annotations"] = annotations
    output.append(message)
    return output


def _usage(prompt, completion, reasoning):
    return {"input_tokens": prompt, "input_tokens_details": {"cached_tokens": 0,
                                                             "cache_write_tokens": 0},
            "output_tokens": completion, "output_tokens_details": {"reasoning_tokens": reasoning},
            "total_tokens": prompt + completion}


def _complete(req, response, context, new_items):
    output = _output(req, response, _turn(response, context, new_items))
    prompt = _tokens(response["instructions"]) + sum(_tokens(item_text(i))
                                                     for i in context + new_items)
    completion = sum(_tokens(item_text(i)) for i in output)
    reasoning = sum(_tokens(item_text(i)) for i in output if i["type"] == "reasoning")
    response.update({"status": "completed", "completed_at": now(), "output": output,
                     "usage": _usage(prompt, completion, reasoning)})
    if response.get("conversation"):
        conversations.append_items(req, response["conversation"]["id"], output)


def create(req):
    body = req.json(allowed=MEMBERS, required=("model",))
    model = v.string(body, "model", nullable=False)
    v.expect(bool(model), "Invalid 'model': expected a model name.", "model")
    instructions = v.string(body, "instructions")
    previous_id = v.string(body, "previous_response_id")
    stream = body.get("stream") or False
    background = body.get("background") or False
    store_it = body.get("store", True) is not False
    for name, value in (("stream", stream), ("background", background)):
        v.expect(isinstance(value, bool), "Invalid type for '%s': expected a boolean." % name,
                 name)
    parallel = body.get("parallel_tool_calls", True)
    v.expect(parallel is None or isinstance(parallel, bool), "Invalid type for "
             "'parallel_tool_calls': expected a boolean.", "parallel_tool_calls")
    include = body.get("include") or []
    v.id_list(include, "include", 16)
    tools = _tools(body)
    # Checked now, so that a background response cannot fail later on its tools.
    functions = tool_calls.responses_functions(tools)
    tool_calls.responses_choice(body.get("tool_choice"), functions)
    tool_calls.check_schemas(functions)
    text = _text_format(body)
    reasoning = _reasoning(body)
    max_output = _optional_int(body, "max_output_tokens", 16)
    max_tool_calls = _optional_int(body, "max_tool_calls", 1)
    top_logprobs = _optional_int(body, "top_logprobs", 0)
    v.expect(top_logprobs is None or top_logprobs <= 20, "Invalid 'top_logprobs': expected an "
             "integer from 0 to 20.", "top_logprobs")
    truncation = body.get("truncation") or "disabled"
    v.expect(truncation in ("auto", "disabled"), "Invalid value for 'truncation': expected "
             "'auto' or 'disabled'.", "truncation")
    new_items = input_items(body.get("input", []))
    store = req.app.store
    with store.transaction():
        conversation_id = _conversation_id(req, body)
        if conversation_id and previous_id:
            raise bad_request("Cannot use 'previous_response_id' together with 'conversation'.",
                              "previous_response_id")
        if conversation_id:
            context = conversations.items_of(req, conversation_id)
        else:
            context = _chain(req, previous_id)
        # An output that answers no call is refused now, not when a background one completes.
        pending_outputs(context + new_items)
        created = now()
        response = {
            "id": new_id("resp_"), "object": "response", "created_at": created,
            "status": "queued" if background else "in_progress", "background": background,
            "completed_at": None, "error": None, "incomplete_details": None,
            "instructions": instructions, "max_output_tokens": max_output, "model": model,
            "output": [], "parallel_tool_calls": parallel is not False,
            "previous_response_id": previous_id,
            "conversation": {"id": conversation_id} if conversation_id else None,
            "temperature": v.number(body, "temperature", 0, 2, 1.0),
            "top_p": v.number(body, "top_p", 0, 1, 1.0),
            "tool_choice": body.get("tool_choice") or "auto", "tools": tools,
            "metadata": v.metadata(body), "store": store_it, "truncation": truncation,
            "text": text, "reasoning": reasoning, "max_tool_calls": max_tool_calls,
            "top_logprobs": top_logprobs,
            "service_tier": "default" if body.get("service_tier") in (None, "auto")
            else body["service_tier"],
            "_include": include, "_reads": 0}
        for name in ("prompt_cache_key", "safety_identifier", "user"):
            if body.get(name) is not None:
                response[name] = v.string(body, name)
        if conversation_id:
            conversations.append_items(req, conversation_id, new_items)
        if background and not stream:
            response["_context"] = context
            response["_new"] = new_items
        else:
            # A streamed background response runs to completion while it streams.
            _complete(req, response, context, new_items)
        if store_it or background:
            store.insert(KIND, response)
            for item in new_items:
                store.insert(INPUT_KIND, item, response["id"])
    if stream:
        return _stream(req, response, -1)
    return public(response)


def _load(req):
    response = req.app.store.get(KIND, req.params["response_id"])
    if response is None:
        raise not_found("response", req.params["response_id"])
    return response


def _advance(req, response):
    """One status read of a background response moves it along."""
    if response["status"] not in ("queued", "in_progress"):
        return
    response["_reads"] += 1
    if response["_reads"] >= req.app.config.run_polls:
        _complete(req, response, response.pop("_context", []), response.pop("_new", []))
    else:
        response["status"] = "in_progress"


def retrieve(req):
    stream = req.query.get("stream", "false")
    v.expect(stream in ("true", "false"), "Invalid value for 'stream': expected true or false.",
             "stream")
    after = req.query.get("starting_after", "-1")
    v.expect(re.fullmatch(r"-?\d+", after) is not None and int(after) >= -1,
             "Invalid 'starting_after': expected a sequence number (an integer from 0).",
             "starting_after")
    with req.app.store.transaction():
        response = _load(req)
        if stream == "true":
            if response["status"] == "cancelled":
                raise bad_request("The response %s was cancelled before it finished; it has no "
                                  "stream to resume." % response["id"], "response_id")
            if response["status"] in ("queued", "in_progress"):
                # Streaming a background response runs it to completion.
                _complete(req, response, response.pop("_context", []), response.pop("_new", []))
        else:
            _advance(req, response)
        req.app.store.update(KIND, response)
    if stream == "true":
        return _stream(req, response, int(after))
    return public(response)


def delete(req):
    with req.app.store.transaction():
        response = _load(req)
        req.app.store.delete_children(response["id"], INPUT_KIND)
        req.app.store.delete(KIND, response["id"])
    return {"id": response["id"], "object": "response", "deleted": True}


def cancel(req):
    with req.app.store.transaction():
        response = _load(req)
        if not response.get("background"):
            raise bad_request("Only background responses can be cancelled.", "response_id")
        if response["status"] in ("queued", "in_progress"):
            response.update({"status": "cancelled", "_context": [], "_new": []})
            req.app.store.update(KIND, response)
    return public(response)


def list_input_items(req):
    response = _load(req)
    return list_page(req, INPUT_KIND, response["id"])


# Streaming.

def _stream(req, response, after):
    """The events of `response` after sequence number `after`, as server-sent events."""
    events = [e for e in response_events(public(response)) if e["sequence_number"] > after]
    return Response(stream=_send(req, events), content_type="text/event-stream")


def _send(req, events):
    cut_after = req.app.control.take_stream_cut()
    for number, data in enumerate(events):
        if cut_after is not None and number >= cut_after:
            # Caught by the HTTP front as a connection gone: no final chunk, no final event.
            raise ConnectionAbortedError("stream cut by the fault control")
        yield sse(data)
