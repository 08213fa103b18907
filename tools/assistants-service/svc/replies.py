"""What one turn answers, for responses and chat completions alike, in this order:

1. function outputs sent since the last user message: one sentence per output, in order;
2. else the calls of the tool-call engine, when it makes any;
3. else structured output: a JSON document built from the requested schema (json_schema), or
   an object that echoes the question (json_object);
4. else the answer engine (equation, file search, echo), followed by a line naming the images,
   files and audio clips that came with the question.

Structured output also shapes the answer to function outputs, so a client that asked for JSON
always gets JSON text. With reasoning asked for, the reply carries a one-line summary of the
choice it made.
"""

import json

from .answers import CITATION_MARKER, utf16_len
from .schema_fill import fill
from .tool_calls import outputs_answer, plan

ATTACHMENT_KINDS = (("image", "images"), ("file", "files"), ("audio clip", "audio clips"))


class TextFormat:
    """Structured output: `kind` "json_schema" (with `schema`; `param` names it for errors) or
    "json_object"."""

    def __init__(self, kind, schema=None, name=None, param=None):
        self.kind = kind
        self.schema = schema
        self.name = name
        self.param = param

    def check(self):
        """Refuses a schema that cannot be filled, as `tool_calls.check_schemas` does."""
        self.document("")

    def document(self, question):
        if self.kind == "json_object":
            value = {"echo": question}
        else:
            value = fill(self.schema, question, self.param)
        return json.dumps(value, ensure_ascii=False, separators=(",", ":"))


class Turn:
    def __init__(self, question, functions=(), choice=None, parallel=True, limit=None,
                 outputs=(), text_format=None, attachments=None, reasoning=False):
        self.question = question
        self.functions = list(functions)
        self.choice = choice
        self.parallel = parallel
        self.limit = limit
        self.outputs = list(outputs)
        self.text_format = text_format
        self.attachments = attachments or {}
        self.reasoning = reasoning


class Reply:
    """`cite_at` is where a file search's quote ends (in UTF-16 code units): the citations of
    `annotations` (the answer engine's form) stand there, the engine's marker taken out."""

    def __init__(self, calls=(), text=None, annotations=(), search_results=None, cite_at=None):
        self.calls = list(calls)
        self.text = text
        self.annotations = list(annotations)
        self.search_results = search_results
        self.cite_at = cite_at
        self.summary = None


def attachments_line(counts):
    """ "Received 1 image, 2 files." for {"image": 1, "file": 2}; "" without attachments."""
    named = ["%d %s" % (counts[one], one if counts[one] == 1 else many)
             for one, many in ATTACHMENT_KINDS if counts.get(one)]
    return "Received %s." % ", ".join(named) if named else ""


def compose(turn, engine):
    """The Reply to `turn`; `engine(question)` gives the answer engine's Answer."""
    reply = _reply(turn, engine)
    if turn.reasoning:
        reply.summary = _summary(turn, reply)
    return reply


def _reply(turn, engine):
    if turn.outputs:
        if turn.text_format is not None:
            return Reply(text=turn.text_format.document(turn.question))
        return Reply(text=outputs_answer(turn.outputs))
    if turn.choice is not None:
        calls = plan(turn.functions, turn.choice, turn.question, turn.parallel, turn.limit)
        if calls:
            return Reply(calls=calls)
    if turn.text_format is not None:
        return Reply(text=turn.text_format.document(turn.question))
    found = engine(turn.question)
    text = found.text
    cite_at = None
    if text.endswith(CITATION_MARKER):
        text = text[:-len(CITATION_MARKER)].rstrip()
        cite_at = utf16_len(text)
    line = attachments_line(turn.attachments)
    if line:
        text = "%s\n%s" % (text, line)
    return Reply(text=text, annotations=found.annotations, search_results=found.search_results,
                 cite_at=cite_at)


def _summary(turn, reply):
    if reply.calls:
        return "The question asks for %s, so the answer calls %s." % (
            " and ".join(call.name.replace("_", " ") for call in reply.calls),
            "it" if len(reply.calls) == 1 else "them")
    if turn.outputs:
        return "The tools answered; their outputs make the answer."
    if turn.text_format is not None:
        return "The answer is a JSON document in the requested format."
    if reply.search_results is not None:
        return "The attached files were searched for the question's words."
    return "The question gets a text answer."
