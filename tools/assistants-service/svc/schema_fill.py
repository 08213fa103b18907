"""Values built from a JSON schema and a question, for function-call arguments and structured
output. The same question and schema always give the same value:

- a string is the last capitalised word of the question that is not its first word, else the
  whole question;
- a number (or integer) is the first number in the question, else 0, kept inside the schema's
  bounds;
- a boolean is true, null is null, an enum its first value, a const that value;
- an array holds one element (more when "minItems" asks for them);
- an object holds every required property, each filled by these rules;
- of alternatives (anyOf, oneOf, a list of types) the first one that is not null is taken.

Local references ("#/$defs/Name", "#/definitions/Name", "#") are followed; a schema that nests
deeper than MAX_DEPTH (a required property that contains itself) is refused with the path where
it stopped.
"""

import math
import re

from .errors import bad_request

MAX_DEPTH = 32
# Members a filled value may have in all: "minItems" and references could otherwise multiply
# a small schema into a value too large to hold.
MAX_MEMBERS = 10000
# Words are runs of letters (with inner apostrophes or hyphens); the first one of the question
# is skipped because a question's first word is capitalised anyway.
_WORD = re.compile(r"[^\W\d_]+(?:['\u2019-][^\W\d_]+)*")
# Longer digit runs are not taken for numbers (an identifier, not a quantity).
_NUMBER = re.compile(r"(?<![\w.])-?\d{1,15}(?:\.\d{1,15})?(?!\w|\.\d)")


def proper_word(question):
    words = _WORD.findall(question)
    for word in reversed(words[1:]):
        if word[0].isupper():
            return word
    return question.strip()


def first_number(question):
    found = _NUMBER.search(question)
    if found is None:
        return 0
    text = found.group(0)
    return float(text) if "." in text else int(text)


class SchemaFiller:
    """Fills one schema (with its own $defs) from one question; `param` names the request member
    the schema came from, for the errors."""

    def __init__(self, root, question, param):
        self.root = root
        self.question = question
        self.param = param
        self.members = 0

    def fill(self):
        return self._value(self.root, "", 0)

    def _fail(self, where, message):
        raise bad_request("Invalid schema for '%s' at '%s': %s" % (self.param, where or "#",
                                                                   message), self.param)

    def _resolve(self, schema, where):
        seen = 0
        while isinstance(schema, dict) and "$ref" in schema:
            seen += 1
            if seen > MAX_DEPTH:
                self._fail(where, "references form a loop.")
            schema = self._lookup(schema["$ref"], where)
        return schema

    def _lookup(self, ref, where):
        if not isinstance(ref, str) or not ref.startswith("#"):
            self._fail(where, "only local references ('#/...') are followed, not %r." % (ref,))
        target = self.root
        for part in filter(None, ref[1:].split("/")):
            part = part.replace("~1", "/").replace("~0", "~")
            if not isinstance(target, dict) or part not in target:
                self._fail(where, "the reference %r names nothing." % ref)
            target = target[part]
        return target

    def _value(self, schema, where, depth):
        if depth > MAX_DEPTH:
            self._fail(where, "nests deeper than %d levels." % MAX_DEPTH)
        self.members += 1
        if self.members > MAX_MEMBERS:
            self._fail(where, "the value would have more than %d members." % MAX_MEMBERS)
        schema = self._resolve(schema, where)
        if schema is True or schema is None:
            schema = {}
        if not isinstance(schema, dict):
            self._fail(where, "expected a schema object.")
        if "const" in schema:
            return schema["const"]
        if isinstance(schema.get("enum"), list) and schema["enum"]:
            return schema["enum"][0]
        for key in ("anyOf", "oneOf"):
            options = schema.get(key)
            if isinstance(options, list) and options:
                chosen = next((o for o in options if not self._is_null(o, where)), options[0])
                return self._value(chosen, where, depth + 1)
        if isinstance(schema.get("allOf"), list) and schema["allOf"]:
            merged = {}
            for part in schema["allOf"]:
                part = self._resolve(part, where)
                if isinstance(part, dict):
                    merged.update(part)
                    if "required" in part:
                        merged["required"] = sorted(set(merged.get("required", []))
                                                    | set(part["required"]))
            rest = {k: v for k, v in schema.items() if k != "allOf"}
            rest.update(merged)
            return self._value(rest, where, depth + 1)
        kind = self._kind(schema)
        if kind == "null":
            return None
        if kind == "boolean":
            return True
        if kind in ("number", "integer"):
            return self._number(schema, kind)
        if kind == "array":
            return self._array(schema, where, depth)
        if kind == "object":
            return self._object(schema, where, depth)
        return proper_word(self.question)

    def _is_null(self, schema, where):
        schema = self._resolve(schema, where)
        return isinstance(schema, dict) and schema.get("type") == "null"

    @staticmethod
    def _kind(schema):
        kind = schema.get("type")
        if isinstance(kind, list):
            kind = next((k for k in kind if k != "null"), "null")
        if kind is None:
            if "properties" in schema or "required" in schema:
                return "object"
            if "items" in schema or "prefixItems" in schema:
                return "array"
            return "string"
        return kind

    def _number(self, schema, kind):
        value = first_number(self.question)
        low, high = schema.get("minimum"), schema.get("maximum")
        if isinstance(low, (int, float)) and value < low:
            value = low
        if isinstance(high, (int, float)) and value > high:
            value = high
        if kind == "integer":
            value = int(math.floor(value)) if isinstance(value, float) else value
            if isinstance(low, (int, float)) and value < low:
                value = int(math.ceil(low))
        return value

    def _array(self, schema, where, depth):
        count = schema.get("minItems", 1)
        count = count if isinstance(count, int) and count > 1 else 1
        prefix = schema.get("prefixItems") if isinstance(schema.get("prefixItems"), list) else []
        items = []
        for index in range(max(count, len(prefix))):
            element = prefix[index] if index < len(prefix) else schema.get("items", {})
            items.append(self._value(element, "%s/%d" % (where, index), depth + 1))
        return items

    def _object(self, schema, where, depth):
        props = schema.get("properties") if isinstance(schema.get("properties"), dict) else {}
        required = schema.get("required") if isinstance(schema.get("required"), list) else []
        value = {}
        for name in required:
            if not isinstance(name, str):
                self._fail(where, "'required' lists %r, not a property name." % (name,))
            value[name] = self._value(props.get(name, {}), "%s/%s" % (where, name), depth + 1)
        return value


def fill(schema, question, param):
    """The value of `schema` for `question` (an ApiError 400 naming `param` on a bad schema)."""
    return SchemaFiller(schema, question, param).fill()
