"""Items of the responses and conversations APIs: input given as text or as items (messages,
function calls, function call outputs and reasoning items), checked and turned into the stored
form that both APIs hand back (each with an id and a status), and the text a person would read
in them.
"""

from . import validation as v
from .errors import bad_request
from .storage import new_id

MAX_ITEMS_PER_CALL = 20
INPUT_ROLES = ("user", "assistant", "system", "developer")
TEXT_PARTS = ("input_text", "output_text", "text", "summary_text", "reasoning_text")
PART_TYPES = TEXT_PARTS + ("refusal", "input_image", "input_file")
ITEM_TYPES = ("message", "function_call", "function_call_output", "reasoning")
IMAGE_DETAILS = ("low", "high", "auto", "original")
# What an attachment part counts as, for the answer that names what it received.
ATTACHMENTS = {"input_image": "image", "input_file": "file"}


def _part(value, where):
    v.expect(isinstance(value, dict) and isinstance(value.get("type"), str),
             "Invalid '%s': expected an object with a 'type'." % where, where)
    kind = value["type"]
    v.expect(kind in PART_TYPES, "Invalid value for '%s.type': '%s' is not a supported content "
             "type." % (where, kind), where + ".type")
    part = dict(value)
    if kind in TEXT_PARTS:
        v.expect(isinstance(value.get("text"), str), "Missing required parameter: '%s.text'."
                 % where, where + ".text")
    if kind == "output_text":
        part.setdefault("annotations", [])
        part.setdefault("logprobs", [])
    if kind == "refusal":
        v.expect(isinstance(value.get("refusal"), str), "Missing required parameter: "
                 "'%s.refusal'." % where, where + ".refusal")
    if kind == "input_image":
        v.expect(_some_string(value, ("image_url", "file_id")), "Invalid '%s': an input_image "
                 "needs an 'image_url' or a 'file_id'." % where, where + ".image_url")
        part.setdefault("detail", "auto")
        v.expect(part["detail"] in IMAGE_DETAILS, "Invalid value for '%s.detail': expected "
                 "'low', 'high', 'auto' or 'original'." % where, where + ".detail")
    if kind == "input_file":
        v.expect(_some_string(value, ("file_id", "file_data", "file_url")), "Invalid '%s': an "
                 "input_file needs a 'file_id', 'file_data' or 'file_url'." % where,
                 where + ".file_id")
    return part


def _some_string(value, names):
    return any(isinstance(value.get(name), str) and value[name] for name in names)


def _string(item, name, where):
    v.expect(isinstance(item.get(name), str), "Missing required parameter: '%s.%s'."
             % (where, name), "%s.%s" % (where, name))
    return item[name]


def _function_call(item, where):
    return {"id": new_id("fc_"), "type": "function_call", "status": "completed",
            "call_id": _string(item, "call_id", where), "name": _string(item, "name", where),
            "arguments": _string(item, "arguments", where)}


def _function_call_output(item, where):
    output = item.get("output")
    if isinstance(output, list):
        output = [_part(part, "%s.output[%d]" % (where, i)) for i, part in enumerate(output)]
    else:
        v.expect(isinstance(output, str), "Invalid type for '%s.output': expected a string or "
                 "an array of content parts." % where, where + ".output")
    return {"id": new_id("fco_"), "type": "function_call_output", "status": "completed",
            "call_id": _string(item, "call_id", where), "output": output}


def _reasoning(item, where):
    summary = item.get("summary")
    v.expect(isinstance(summary, list) and all(
        isinstance(part, dict) and part.get("type") == "summary_text" and isinstance(
            part.get("text"), str) for part in summary),
        "Invalid '%s.summary': expected an array of summary_text parts." % where,
        where + ".summary")
    return {"id": new_id("rs_"), "type": "reasoning", "status": "completed",
            "summary": [{"type": "summary_text", "text": part["text"]} for part in summary]}


def message_item(role, text):
    """A stored message of `role` holding one text part."""
    if role == "assistant":
        part = {"type": "output_text", "text": text, "annotations": [], "logprobs": []}
    else:
        part = {"type": "input_text", "text": text}
    return {"id": new_id("msg_"), "type": "message", "status": "completed", "role": role,
            "content": [part]}


def input_items(value, param="input", limit=None):
    """The stored items of an "input" (text, or a list of message items) or of "items". Each
    gets an id of its own (an id the client sends along is not kept: ids stay unique)."""
    if isinstance(value, str):
        return [message_item("user", value)]
    v.expect(isinstance(value, list), "Invalid type for '%s': expected a string or an array."
             % param, param)
    if limit is not None:
        v.expect(len(value) <= limit, "Invalid '%s': array too long. Expected an array with "
                 "maximum length %d, but got an array with length %d instead."
                 % (param, limit, len(value)), param)
    items = []
    for index, item in enumerate(value):
        where = "%s[%d]" % (param, index)
        v.expect(isinstance(item, dict), "Invalid type for '%s': expected an object." % where,
                 where)
        kind = item.get("type", "message")
        v.expect(kind in ITEM_TYPES, "Invalid value for '%s.type': expected one of 'message', "
                 "'function_call', 'function_call_output' or 'reasoning'." % where,
                 where + ".type")
        if kind == "function_call":
            items.append(_function_call(item, where))
            continue
        if kind == "function_call_output":
            items.append(_function_call_output(item, where))
            continue
        if kind == "reasoning":
            items.append(_reasoning(item, where))
            continue
        role = item.get("role")
        v.expect(role in INPUT_ROLES, "Invalid value for '%s.role': expected one of 'user', "
                 "'assistant', 'system' or 'developer'." % where, where + ".role")
        content = item.get("content")
        if isinstance(content, str):
            stored = message_item(role, content)
        else:
            v.expect(isinstance(content, list), "Invalid type for '%s.content': expected a "
                     "string or an array." % where, where + ".content")
            stored = message_item(role, "")
            stored["content"] = [_part(part, "%s.content[%d]" % (where, i))
                                 for i, part in enumerate(content)]
        items.append(stored)
    return items


def _parts_text(parts):
    return "".join(part.get("text", "") for part in parts
                   if isinstance(part, dict) and part.get("type") in TEXT_PARTS)


def item_text(item):
    """The text a person would read in an item: a message's text parts one after the other, a
    function call's arguments, a function output, a reasoning summary."""
    if not isinstance(item, dict):
        return ""
    kind = item.get("type")
    if kind == "message":
        return _parts_text(item.get("content", []))
    if kind == "function_call":
        return item.get("arguments", "")
    if kind == "function_call_output":
        output = item.get("output", "")
        return output if isinstance(output, str) else _parts_text(output)
    if kind == "reasoning":
        return _parts_text(item.get("summary", []))
    return ""


def attachments(items):
    """{"image": n, "file": n} of the last user message's parts."""
    counts = {}
    for item in reversed(items):
        if item.get("type") == "message" and item.get("role") == "user":
            for part in item.get("content", []):
                kind = ATTACHMENTS.get(part.get("type"))
                if kind:
                    counts[kind] = counts.get(kind, 0) + 1
            break
    return counts


def pending_outputs(items):
    """(name, output text) of the function outputs after the last user message, in order; the
    name is that of the function call with the same call_id. An output that answers no call is
    refused (400)."""
    names = {item["call_id"]: item["name"] for item in items
             if item.get("type") == "function_call"}
    outputs = []
    for item in reversed(items):
        if item.get("type") == "message" and item.get("role") == "user":
            break
        if item.get("type") == "function_call_output":
            call_id = item["call_id"]
            if call_id not in names:
                raise bad_request("No tool call found for function call output with call_id "
                                  "'%s'." % call_id, "input")
            outputs.append((names[call_id], item_text(item)))
    outputs.reverse()
    return outputs


def last_user_text(items):
    for item in reversed(items):
        if item.get("type") == "message" and item.get("role") == "user":
            return item_text(item)
    return ""
