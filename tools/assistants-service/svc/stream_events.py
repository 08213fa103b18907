"""The server-sent events of a streamed response, in the order the API sends them, written from
the finished response: a stream and any later replay of it ("?stream=true&starting_after=N")
give the same events with the same sequence numbers and ids.

Each output item is opened ("response.output_item.added", its content empty), filled by the
events of its kind (text and its content part, function-call arguments, reasoning summary
parts, file search steps) in pieces, and closed with the finished item.
"""

import json
import re

WORD = re.compile(r"\S+\s*")
WORDS_PER_DELTA = 3
ARGUMENT_CHARS_PER_DELTA = 12


def sse(data):
    return ("event: %s\ndata: %s\n\n" % (data["type"], json.dumps(
        data, ensure_ascii=False, separators=(",", ":")))).encode("utf-8")


def text_pieces(text):
    """Deltas of a few words each; one empty piece for an empty text."""
    words = WORD.findall(text) or [text]
    return ["".join(words[i:i + WORDS_PER_DELTA]) for i in range(0, len(words),
                                                                   WORDS_PER_DELTA)]


def argument_pieces(arguments):
    size = ARGUMENT_CHARS_PER_DELTA
    return [arguments[i:i + size] for i in range(0, len(arguments), size)] or [""]


def _message(index, item):
    yield {"type": "response.output_item.added", "output_index": index,
           "item": dict(item, status="in_progress", content=[])}
    for number, part in enumerate(item["content"]):
        common = {"item_id": item["id"], "output_index": index, "content_index": number}
        yield dict(common, type="response.content_part.added",
                   part={"type": "output_text", "text": "", "annotations": [], "logprobs": []})
        for piece in text_pieces(part["text"]):
            yield dict(common, type="response.output_text.delta", delta=piece, logprobs=[])
        for at, annotation in enumerate(part["annotations"]):
            yield dict(common, type="response.output_text.annotation.added",
                       annotation_index=at, annotation=annotation)
        yield dict(common, type="response.output_text.done", text=part["text"], logprobs=[])
        yield dict(common, type="response.content_part.done", part=part)


def _file_search(index, item):
    yield {"type": "response.output_item.added", "output_index": index,
           "item": dict(item, status="in_progress", results=None)}
    for step in ("in_progress", "searching", "completed"):
        yield {"type": "response.file_search_call." + step, "output_index": index,
               "item_id": item["id"]}


def _function_call(index, item):
    yield {"type": "response.output_item.added", "output_index": index,
           "item": dict(item, status="in_progress", arguments="")}
    common = {"item_id": item["id"], "output_index": index}
    for piece in argument_pieces(item["arguments"]):
        yield dict(common, type="response.function_call_arguments.delta", delta=piece)
    yield dict(common, type="response.function_call_arguments.done", name=item["name"],
               arguments=item["arguments"])


def _reasoning(index, item):
    yield {"type": "response.output_item.added", "output_index": index,
           "item": dict(item, status="in_progress", summary=[])}
    for number, part in enumerate(item["summary"]):
        common = {"item_id": item["id"], "output_index": index, "summary_index": number}
        yield dict(common, type="response.reasoning_summary_part.added",
                   part={"type": "summary_text", "text": ""})
        for piece in text_pieces(part["text"]):
            yield dict(common, type="response.reasoning_summary_text.delta", delta=piece)
        yield dict(common, type="response.reasoning_summary_text.done", text=part["text"])
        yield dict(common, type="response.reasoning_summary_part.done", part=part)


ITEM_EVENTS = {"message": _message, "file_search_call": _file_search,
               "function_call": _function_call, "reasoning": _reasoning}


def response_events(response):
    """The events of `response` (public, finished), each with its sequence number. A background
    response starts "queued"; the others start "in_progress"."""
    started = dict(response, completed_at=None, output=[])
    started.pop("usage", None)  # no usage until the answer is complete
    first = "queued" if response.get("background") else "in_progress"
    events = [{"type": "response.created", "response": dict(started, status=first)},
              {"type": "response.in_progress", "response": dict(started, status="in_progress")}]
    for index, item in enumerate(response["output"]):
        events.extend(ITEM_EVENTS[item["type"]](index, item))
        events.append({"type": "response.output_item.done", "output_index": index,
                       "item": item})
    events.append({"type": "response.completed", "response": response})
    for number, event in enumerate(events):
        event["sequence_number"] = number
    return events
