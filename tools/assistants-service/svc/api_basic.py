"""Models, completions, chat completions (in `api_chat`), edits, embeddings and moderations:
deterministic answers from the answer engine, vectors from hashed words."""

import base64
import hashlib
import math
import re
import struct

from . import api_chat
from . import validation as v
from .answers import answer
from .errors import ApiError, bad_request
from .storage import new_id, now

BASE_MODELS = ("gpt-4o", "gpt-4o-mini", "gpt-4-turbo", "gpt-3.5-turbo",
               "gpt-3.5-turbo-instruct", "text-embedding-3-small", "text-embedding-3-large",
               "text-embedding-ada-002", "dall-e-2", "dall-e-3", "whisper-1",
               "omni-moderation-latest", "text-moderation-latest")
MODEL_CREATED = 1700000000
EMBEDDING_SIZES = {"text-embedding-3-large": 3072}
FIXED_SIZE_MODELS = ("text-embedding-ada-002",)
MODERATION_CATEGORIES = ("hate", "hate/threatening", "harassment", "harassment/threatening",
                         "illicit", "illicit/violent", "self-harm", "self-harm/intent",
                         "self-harm/instructions", "sexual", "sexual/minors", "violence",
                         "violence/graphic")
VIOLENT_WORDS = frozenset(("kill", "murder", "stab", "shoot"))
WORD = re.compile(r"\w+", re.UNICODE)
COMPLETION_MEMBERS = ("model", "prompt", "best_of", "echo", "frequency_penalty", "logit_bias",
                      "logprobs", "max_tokens", "n", "presence_penalty", "seed", "stop", "stream",
                      "stream_options", "suffix", "temperature", "top_p", "user")


def register(router):
    router.add("GET", "/models", list_models)
    router.add("GET", "/models/{model}", retrieve_model)
    router.add("DELETE", "/models/{model}", delete_model)
    router.add("POST", "/completions", completion)
    router.add("POST", "/chat/completions", api_chat.create)
    router.add("POST", "/edits", edit)
    router.add("POST", "/embeddings", embeddings)
    router.add("POST", "/moderations", moderation)


def _model(ident, owner="system", created=MODEL_CREATED):
    return {"id": ident, "object": "model", "created": created, "owned_by": owner}


def list_models(req):
    tuned = [{k: m[k] for k in ("id", "object", "created", "owned_by")}
             for m in req.app.store.all("model")]
    return {"object": "list", "data": [_model(m) for m in BASE_MODELS] + tuned}


def retrieve_model(req):
    ident = req.params["model"]
    if ident in BASE_MODELS:
        return _model(ident)
    found = req.app.store.get("model", ident)
    if found is None:
        raise ApiError(404, "The model '%s' does not exist" % ident, param="model",
                       code="model_not_found")
    return {k: found[k] for k in ("id", "object", "created", "owned_by")}


def delete_model(req):
    ident = req.params["model"]
    if ident in BASE_MODELS:
        raise ApiError(403, "You have insufficient permissions for this operation: only "
                            "fine-tuned models can be deleted.", code="model_not_deletable")
    if not req.app.store.delete("model", ident):
        raise ApiError(404, "The model '%s' does not exist" % ident, param="model",
                       code="model_not_found")
    return {"id": ident, "object": "model", "deleted": True}


def _tokens(text):
    return len(WORD.findall(text))


def _usage(prompt, completion_text):
    p, c = _tokens(prompt), _tokens(completion_text)
    return {"prompt_tokens": p, "completion_tokens": c, "total_tokens": p + c}


def _reply(text):
    return answer(text, None, "local model").text


def completion(req):
    body = req.json(allowed=COMPLETION_MEMBERS, required=("model", "prompt"))
    model = v.string(body, "model", nullable=False)
    prompt = body["prompt"]
    prompts = [prompt] if isinstance(prompt, str) else prompt
    v.expect(isinstance(prompts, list) and all(isinstance(p, str) for p in prompts),
             "Invalid type for 'prompt': expected a string or an array of strings.", "prompt")
    choices = [{"text": _reply(p), "index": i, "logprobs": None, "finish_reason": "stop"}
               for i, p in enumerate(prompts)]
    return {"id": new_id("cmpl-"), "object": "text_completion", "created": now(),
            "model": model, "choices": choices,
            "usage": _usage(" ".join(prompts), " ".join(c["text"] for c in choices))}


def edit(req):
    body = req.json(allowed=("model", "input", "instruction", "n", "temperature", "top_p"),
                    required=("model", "instruction"))
    v.string(body, "model", nullable=False)
    instruction = v.string(body, "instruction", nullable=False)
    source = v.string(body, "input", "") or ""
    text = "%s\n[edited as instructed: %s]" % (source, instruction) if source else \
        "[written as instructed: %s]" % instruction
    return {"object": "edit", "created": now(), "choices": [{"text": text, "index": 0}],
            "usage": _usage(source + " " + instruction, text)}


def _vector(text, size):
    """A unit vector of hashed word counts: texts sharing words point alike."""
    values = [0.0] * size
    for word in WORD.findall(text.lower()) or [""]:
        digest = hashlib.sha256(word.encode("utf-8")).digest()
        for k in range(0, 8, 4):
            index = int.from_bytes(digest[k:k + 4], "little") % size
            values[index] += 1.0 if digest[8 + k] & 1 else -1.0
    norm = math.sqrt(sum(x * x for x in values)) or 1.0
    return [round(x / norm, 6) for x in values]


def _dimensions(model, asked):
    """The vector length: the model's own, or the shorter one asked for (words are hashed into
    that many slots, so a shorter vector is a deterministic projection of the same text)."""
    native = EMBEDDING_SIZES.get(model, 1536)
    if asked is None:
        return native
    v.expect(model not in FIXED_SIZE_MODELS, "This model does not support specifying "
             "dimensions: %s." % model, "dimensions")
    v.expect(isinstance(asked, int) and not isinstance(asked, bool) and 1 <= asked <= native,
             "Invalid 'dimensions': expected an integer from 1 to %d for %s." % (native, model),
             "dimensions")
    return asked


def embeddings(req):
    body = req.json(allowed=("model", "input", "dimensions", "encoding_format", "user"),
                    required=("model", "input"))
    model = v.string(body, "model", nullable=False)
    raw = body["input"]
    if isinstance(raw, str):
        inputs = [raw]
    elif isinstance(raw, list) and raw and all(isinstance(x, int) for x in raw):
        inputs = [" ".join(map(str, raw))]
    elif isinstance(raw, list) and raw:
        inputs = [x if isinstance(x, str) else " ".join(map(str, x)) for x in raw
                  if isinstance(x, (str, list))]
        v.expect(len(inputs) == len(raw), "Invalid 'input'.", "input")
    else:
        raise bad_request("Invalid 'input': expected a string or an array.", "input")
    v.expect(len(inputs) <= 2048, "Invalid 'input': at most 2048 inputs.", "input")
    size = _dimensions(model, body.get("dimensions"))
    fmt = body.get("encoding_format", "float")
    v.expect(fmt in ("float", "base64"), "Invalid value for 'encoding_format': expected 'float' "
             "or 'base64'.", "encoding_format")
    data = []
    for index, text in enumerate(inputs):
        vector = _vector(text, size)
        if fmt == "base64":
            vector = base64.b64encode(struct.pack("<%df" % size, *vector)).decode("ascii")
        data.append({"object": "embedding", "index": index, "embedding": vector})
    tokens = sum(_tokens(t) for t in inputs)
    return {"object": "list", "model": model, "data": data,
            "usage": {"prompt_tokens": tokens, "total_tokens": tokens}}


def moderation(req):
    body = req.json(allowed=("input", "model"), required=("input",))
    raw = body["input"]
    inputs = [raw] if isinstance(raw, str) else raw
    v.expect(isinstance(inputs, list) and inputs, "Invalid 'input'.", "input")
    results = []
    for item in inputs:
        text = item if isinstance(item, str) else (item.get("text", "") if isinstance(
            item, dict) else "")
        violent = bool(VIOLENT_WORDS & set(w.lower() for w in WORD.findall(text)))
        categories = {c: (violent and c == "violence") for c in MODERATION_CATEGORIES}
        scores = {c: (0.9 if categories[c] else 0.0001) for c in MODERATION_CATEGORIES}
        results.append({"flagged": violent, "categories": categories, "category_scores": scores,
                        "category_applied_input_types": {c: ["text"]
                                                         for c in MODERATION_CATEGORIES}})
    return {"id": new_id("modr-"), "model": body.get("model") or "omni-moderation-latest",
            "results": results}
