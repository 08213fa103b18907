"""The tool-call engine: which functions an answer calls, and with which arguments.

Both APIs describe their function tools and their tool choice in shapes of their own; they are
read here into `Function` and `Choice`, so the decision is made once:

- tool choice "none" never calls; a named function is always the one called;
- "required" calls the functions whose name or description the question mentions, else the
  first candidate; "auto" calls only those the question mentions;
- a function is mentioned when the question holds its name (underscores read as spaces) or the
  first word of its description, as whole words in any case;
- without parallel tool calls only the first of them is called; "allowed_tools" narrows the
  candidates (and sets the mode); a limit on tool calls cuts the list.

The arguments hold every required property of the function's parameter schema, filled from the
question by the schema filler.
"""

import json
import re

from . import validation as v
from .errors import bad_request
from .schema_fill import fill

_FIRST_WORD = re.compile(r"[^\W\d_]+")
MODES = ("none", "auto", "required")


class Function:
    """`param` names the parameter schema in the request, for its errors."""

    def __init__(self, name, description, parameters, param):
        self.name = name
        self.description = description or ""
        self.parameters = parameters if parameters else {"type": "object"}
        self.param = param

    def arguments(self, question):
        return json.dumps(fill(self.parameters, question, self.param), ensure_ascii=False,
                          separators=(",", ":"))

    def mentioned_in(self, question):
        phrases = [self.name.replace("_", " ")]
        first = _FIRST_WORD.search(self.description)
        if first:
            phrases.append(first.group(0))
        return any(re.search(r"(?<!\w)%s(?!\w)" % re.escape(phrase), question, re.IGNORECASE)
                   for phrase in phrases if phrase.strip())


class Choice:
    """`mode` is one of MODES; `names` the allowed functions (None: all); `named` the one
    function the client asked for, if any."""

    def __init__(self, mode="auto", names=None, named=None):
        self.mode = mode
        self.names = names
        self.named = named


class Call:
    def __init__(self, function, arguments):
        self.name = function.name
        self.arguments = arguments


def _function(name, description, parameters, where):
    v.expect(isinstance(name, str) and name, "Missing required parameter: '%s.name'." % where,
             where + ".name")
    v.expect(description is None or isinstance(description, str),
             "Invalid type for '%s.description': expected a string." % where,
             where + ".description")
    v.expect(parameters is None or isinstance(parameters, dict),
             "Invalid type for '%s.parameters': expected an object." % where,
             where + ".parameters")
    return Function(name, description, parameters, where + ".parameters")


def responses_functions(tools):
    """The function tools of a response's (already type-checked) "tools"."""
    return [_function(tool.get("name"), tool.get("description"), tool.get("parameters"),
                      "tools[%d]" % index)
            for index, tool in enumerate(tools) if tool.get("type") == "function"]


def chat_functions(tools):
    """The function tools of a chat completion's "tools" ({"type": "function", "function": ...});
    tools of other types are accepted and never called."""
    functions = []
    for index, tool in enumerate(tools):
        where = "tools[%d]" % index
        v.expect(isinstance(tool, dict) and isinstance(tool.get("type"), str),
                 "Invalid '%s': expected an object with a 'type'." % where, where + ".type")
        if tool["type"] != "function":
            continue
        fn = tool.get("function")
        v.expect(isinstance(fn, dict), "Missing required parameter: '%s.function'." % where,
                 where + ".function")
        functions.append(_function(fn.get("name"), fn.get("description"),
                                   fn.get("parameters"), where + ".function"))
    return functions


def _known(functions, name, param):
    if not any(f.name == name for f in functions):
        raise bad_request("Invalid value for '%s': the function '%s' is not among the 'tools'."
                          % (param, name), param)
    return name


def _allowed_names(tools, functions, param, chat):
    v.expect(isinstance(tools, list), "Invalid type for '%s.tools': expected an array." % param,
             param + ".tools")
    names = []
    for index, tool in enumerate(tools):
        where = "%s.tools[%d]" % (param, index)
        v.expect(isinstance(tool, dict), "Invalid type for '%s': expected an object." % where,
                 where)
        if tool.get("type") != "function":
            continue
        name = (tool.get("function") or {}).get("name") if chat else tool.get("name")
        names.append(_known(functions, name, where + ".name"))
    return names


def responses_choice(value, functions):
    """The Choice of a response's "tool_choice"."""
    if value is None:
        return Choice()
    if isinstance(value, str):
        v.expect(value in MODES, "Invalid value for 'tool_choice': expected 'none', 'auto' or "
                 "'required'.", "tool_choice")
        return Choice(value)
    v.expect(isinstance(value, dict) and isinstance(value.get("type"), str),
             "Invalid type for 'tool_choice': expected a string or an object with a 'type'.",
             "tool_choice")
    if value["type"] == "function":
        return Choice("required", named=_known(functions, value.get("name"), "tool_choice.name"))
    if value["type"] == "allowed_tools":
        mode = value.get("mode")
        v.expect(mode in ("auto", "required"), "Invalid value for 'tool_choice.mode': expected "
                 "'auto' or 'required'.", "tool_choice.mode")
        return Choice(mode, _allowed_names(value.get("tools"), functions, "tool_choice", False))
    # A built-in tool type (file search and the like) is forced by using it, never by a call.
    return Choice("none")


def chat_choice(value, functions):
    """The Choice of a chat completion's "tool_choice"."""
    if value is None or isinstance(value, str):
        return responses_choice(value, functions)
    v.expect(isinstance(value, dict) and isinstance(value.get("type"), str),
             "Invalid type for 'tool_choice': expected a string or an object with a 'type'.",
             "tool_choice")
    if value["type"] == "function":
        fn = value.get("function")
        v.expect(isinstance(fn, dict), "Missing required parameter: 'tool_choice.function'.",
                 "tool_choice.function")
        return Choice("required", named=_known(functions, fn.get("name"),
                                               "tool_choice.function.name"))
    if value["type"] == "allowed_tools":
        allowed = value.get("allowed_tools")
        v.expect(isinstance(allowed, dict), "Missing required parameter: "
                 "'tool_choice.allowed_tools'.", "tool_choice.allowed_tools")
        mode = allowed.get("mode")
        v.expect(mode in ("auto", "required"), "Invalid value for "
                 "'tool_choice.allowed_tools.mode': expected 'auto' or 'required'.",
                 "tool_choice.allowed_tools.mode")
        return Choice(mode, _allowed_names(allowed.get("tools"), functions,
                                           "tool_choice.allowed_tools", True))
    return Choice("none")


def plan(functions, choice, question, parallel=True, limit=None):
    """The calls that answer `question`, in the order of the tools; [] for a text answer."""
    if choice.mode == "none" or not functions:
        return []
    if choice.named is not None:
        chosen = [f for f in functions if f.name == choice.named][:1]
    else:
        candidates = [f for f in functions if choice.names is None or f.name in choice.names]
        chosen = [f for f in candidates if f.mentioned_in(question)]
        if not chosen and choice.mode == "required":
            chosen = candidates[:1]
    if not parallel:
        chosen = chosen[:1]
    if limit is not None:
        chosen = chosen[:limit]
    return [Call(function, function.arguments(question)) for function in chosen]


def check_schemas(functions):
    """Refuses a parameter schema that cannot be filled (a loop, a reference to nothing) when
    the request comes, not when a (background) answer is made. What fails does not depend on
    the question."""
    for function in functions:
        function.arguments("")


def outputs_answer(outputs):
    """The answer to function outputs: one sentence per (name, output), in order."""
    return "\n".join("The tool %s returned: %s" % (name, output) for name, output in outputs)
