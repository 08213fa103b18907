"""Checks of request members shared by the resource modules; each failure is a 400."""

import re

from .errors import bad_request

LONE_SURROGATE = re.compile("[\ud800-\udfff]")

TOOL_TYPES = ("code_interpreter", "file_search", "function")
# Members of an object that a client may send back unchanged in a modify request; ignored.
ECHOED_MEMBERS = ("id", "object", "created_at")


def expect(cond, message, param, code=None):
    if not cond:
        raise bad_request(message, param, code)


def string(body, name, default=None, nullable=True, max_len=None):
    value = body.get(name, default)
    if value is None:
        expect(nullable or name not in body, "Invalid type for '%s': expected a string, but got "
               "null." % name, name)
        return default
    expect(isinstance(value, str), "Invalid type for '%s': expected a string." % name, name)
    if max_len is not None:
        text_length(value, max_len, name)
    return value


def text_length(value, max_len, param):
    expect(len(value) <= max_len, "Invalid '%s': string too long. Expected a string with maximum "
           "length %d, but got a string with length %d instead." % (param, max_len, len(value)),
           param, "string_above_max_length")


def array_length(value, max_len, param):
    expect(len(value) <= max_len, "Invalid '%s': array too long. Expected an array with maximum "
           "length %d, but got an array with length %d instead." % (param, max_len, len(value)),
           param, "array_above_max_length")


def number(body, name, low, high, default=None):
    value = body.get(name, default)
    if value is None:
        return default
    expect(isinstance(value, (int, float)) and not isinstance(value, bool),
           "Invalid type for '%s': expected a number." % name, name)
    expect(low <= value <= high, "Invalid '%s': must be between %s and %s." % (name, low, high),
           name)
    return value


def metadata(body, default=None):
    value = body.get("metadata", default if default is not None else {})
    if value is None:
        return {}
    expect(isinstance(value, dict), "Invalid type for 'metadata': expected an object.", "metadata")
    expect(len(value) <= 16, "Invalid 'metadata': too many properties. Expected an object with at "
           "most 16 properties.", "metadata")
    for key, item in value.items():
        expect(len(key) <= 64 and isinstance(item, str) and len(item) <= 512,
               "Invalid 'metadata': keys up to 64 characters with string values up to 512 "
               "characters.", "metadata")
    return value


def tools(body, default=None, param="tools"):
    value = body.get(param, default if default is not None else [])
    if value is None:
        return []
    expect(isinstance(value, list), "Invalid type for '%s': expected an array." % param, param)
    expect(len(value) <= 128, "Invalid '%s': at most 128 tools." % param, param)
    out = []
    for index, tool in enumerate(value):
        where = "%s[%d]" % (param, index)
        expect(isinstance(tool, dict) and tool.get("type") in TOOL_TYPES,
               "Invalid value for '%s.type': expected one of 'code_interpreter', 'file_search' or "
               "'function'." % where, where + ".type")
        if tool["type"] == "function":
            fn = tool.get("function")
            expect(isinstance(fn, dict) and isinstance(fn.get("name"), str) and fn["name"],
                   "Missing required parameter: '%s.function.name'." % where,
                   where + ".function.name")
        out.append(tool)
    return out


def id_list(value, param, limit):
    expect(isinstance(value, list) and all(isinstance(v, str) for v in value),
           "Invalid type for '%s': expected an array of strings." % param, param)
    expect(len(value) <= limit, "Invalid '%s': at most %d items." % (param, limit), param)
    return list(value)


def unicode_text(data):
    """Refuses a lone surrogate ("\\ud800") in any string or member name of a parsed JSON body.
    The JSON parser lets such escapes through, but they are no Unicode text: neither the database
    nor an answer in UTF-8 can hold one."""
    stack = [(data, "")]
    while stack:
        value, where = stack.pop()
        if isinstance(value, str):
            _no_surrogate(value, "value", where)
        elif isinstance(value, dict):
            for key, item in value.items():
                # The path shows a faulty member name with U+FFFD in place of its surrogate.
                path = LONE_SURROGATE.sub("\ufffd", key)
                path = "%s.%s" % (where, path) if where else path
                _no_surrogate(key, "member name", path)
                stack.append((item, path))
        elif isinstance(value, list):
            stack.extend((item, "%s[%d]" % (where, index)) for index, item in enumerate(value))


def _no_surrogate(text, what, where):
    found = LONE_SURROGATE.search(text)
    if found:
        raise bad_request("Invalid %s for '%s': the string holds a lone surrogate (\\u%04x), "
                          "which is not Unicode text."
                          % (what, where or "body", ord(found.group())), where or None)
