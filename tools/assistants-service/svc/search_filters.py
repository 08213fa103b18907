"""Attribute filters of vector-store search: comparison filters ({type, key, value}) and compound
ones ({type: and|or, filters}), checked once and then applied to the attributes of each file.

A comparison is false, whatever its operator ("ne" and "nin" included), where the file lacks the
attribute or holds a value of another kind than the compared one (text, number or boolean: true
is no 1 here); "in" and "nin" compare a text or number with the members of their list.
"""

from . import validation as v

COMPARISONS = ("eq", "ne", "gt", "gte", "lt", "lte", "in", "nin")
COMPOUNDS = ("and", "or")
MAX_DEPTH = 8
MAX_FILTERS = 64


def _kind(value):
    if isinstance(value, bool):
        return "boolean"
    if isinstance(value, (int, float)):
        return "number"
    if isinstance(value, str):
        return "string"
    return None


class _Count:
    def __init__(self):
        self.filters = 0


def check(value, param="filters"):
    """The filter, checked (400 naming the faulty member), or None when absent."""
    if value is None:
        return None
    return _check(value, param, 0, _Count())


def _check(value, param, depth, count):
    count.filters += 1
    v.expect(count.filters <= MAX_FILTERS, "Invalid 'filters': at most %d filters in all."
             % MAX_FILTERS, "filters")
    v.expect(isinstance(value, dict), "Invalid type for '%s': expected an object." % param, param)
    kind = value.get("type")
    if kind in COMPOUNDS:
        v.expect(set(value) == {"type", "filters"}, "Invalid '%s': a compound filter has "
                 "exactly 'type' and 'filters'." % param, param)
        v.expect(depth < MAX_DEPTH, "Invalid '%s': filters nest at most %d deep."
                 % (param, MAX_DEPTH), param)
        items = value["filters"]
        v.expect(isinstance(items, list) and items, "Invalid '%s.filters': expected a non-empty "
                 "array of filters." % param, param + ".filters")
        return {"type": kind, "filters": [
            _check(item, "%s.filters[%d]" % (param, index), depth + 1, count)
            for index, item in enumerate(items)]}
    v.expect(kind in COMPARISONS, "Invalid value for '%s.type': expected one of %s."
             % (param, ", ".join(COMPARISONS + COMPOUNDS)), param + ".type")
    v.expect(set(value) == {"type", "key", "value"}, "Invalid '%s': a comparison filter has "
             "exactly 'type', 'key' and 'value'." % param, param)
    v.expect(isinstance(value["key"], str) and value["key"], "Invalid '%s.key': expected an "
             "attribute name." % param, param + ".key")
    operand = value["value"]
    if kind in ("in", "nin"):
        v.expect(isinstance(operand, list) and all(_kind(x) in ("string", "number")
                                                   for x in operand),
                 "Invalid '%s.value': '%s' takes an array of strings and numbers."
                 % (param, kind), param + ".value")
    else:
        v.expect(_kind(operand) is not None, "Invalid '%s.value': expected a string, number or "
                 "boolean." % param, param + ".value")
        v.expect(kind in ("eq", "ne") or _kind(operand) != "boolean",
                 "Invalid '%s.value': '%s' compares strings or numbers." % (param, kind),
                 param + ".value")
    return dict(value)


def matches(flt, attributes):
    """Whether `attributes` (a file's, possibly empty) satisfy the checked filter `flt`."""
    if flt is None:
        return True
    kind = flt["type"]
    if kind == "and":
        return all(matches(item, attributes) for item in flt["filters"])
    if kind == "or":
        return any(matches(item, attributes) for item in flt["filters"])
    if flt["key"] not in attributes:
        return False
    have, want = attributes[flt["key"]], flt["value"]
    if kind in ("in", "nin"):
        if _kind(have) not in ("string", "number"):
            return False
        found = any(_kind(item) == _kind(have) and item == have for item in want)
        return found == (kind == "in")
    if _kind(have) != _kind(want):
        return False
    if kind == "eq":
        return have == want
    if kind == "ne":
        return have != want
    if kind == "gt":
        return have > want
    if kind == "gte":
        return have >= want
    if kind == "lt":
        return have < want
    return have <= want
