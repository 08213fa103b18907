"""Batches: the JSONL requests of an input file run through the service's own endpoints.

A batch is "validating" when created; its first status read checks every input line (a batch
with a faulty line fails whole, its errors naming the lines) and starts it, and the read number
`--run-polls` runs the requests and completes it with an output file of one line per answered
request and an error file of one line per failed one, each keeping its custom_id. A cancel makes
it "cancelling" and the next read "cancelled". Listings never move a batch along.
"""

import contextlib
import json
import os
import threading

from . import validation as v
from .api_files import load as load_file
from .errors import ApiError, bad_request, not_found
from .listing import list_page
from .routing import Request, Response
from .storage import new_id, now, public

KIND = "batch"
ENDPOINTS = ("/v1/responses", "/v1/chat/completions", "/v1/embeddings", "/v1/completions",
             "/v1/moderations", "/v1/images/generations")
# In the description's list, but their requests are not JSON (image edits) or not served here.
NOT_RUN = ("/v1/images/edits", "/v1/videos")
MAX_INPUT_BYTES = 200 * 1024 * 1024
MAX_REQUESTS = 50000
MAX_ERRORS = 100
WINDOW = 24 * 3600
# One batch runs at a time: a second status read arriving meanwhile must not run it again.
_RUNNING = threading.Lock()


def register(router):
    router.add("POST", "/batches", create)
    router.add("GET", "/batches", listing)
    router.add("GET", "/batches/{batch_id}", retrieve)
    router.add("POST", "/batches/{batch_id}/cancel", cancel)


def create(req):
    body = req.json(allowed=("input_file_id", "endpoint", "completion_window", "metadata",
                             "output_expires_after"),
                    required=("input_file_id", "endpoint", "completion_window"),
                    optional_body=False)
    endpoint = v.string(body, "endpoint", nullable=False)
    v.expect(endpoint not in NOT_RUN, "Invalid 'endpoint': %s is not run in batches by this "
             "service; it runs %s." % (endpoint, ", ".join(ENDPOINTS)), "endpoint",
             "unsupported_value")
    v.expect(endpoint in ENDPOINTS, "Invalid value for 'endpoint': '%s'. Supported values are: "
             "%s." % (endpoint, ", ".join(ENDPOINTS)), "endpoint")
    window = v.string(body, "completion_window", nullable=False)
    v.expect(window == "24h", "Invalid value for 'completion_window': '%s'. Supported values "
             "are: '24h'." % window, "completion_window")
    expiry = body.get("output_expires_after")
    v.expect(expiry is None or (isinstance(expiry, dict) and set(expiry) == {"anchor", "seconds"}
                                and expiry["anchor"] == "created_at"
                                and isinstance(expiry["seconds"], int)
                                and 3600 <= expiry["seconds"] <= 2592000),
             "Invalid 'output_expires_after': expected {\"anchor\": \"created_at\", \"seconds\": "
             "3600-2592000}.", "output_expires_after")
    input_file = load_file(req, v.string(body, "input_file_id", nullable=False), "input_file_id")
    v.expect(input_file["purpose"] == "batch", "Invalid 'input_file_id': file %s has purpose "
             "'%s', expected 'batch'." % (input_file["id"], input_file["purpose"]),
             "input_file_id")
    created = now()
    batch = {"id": new_id("batch_"), "object": "batch", "endpoint": endpoint,
             "input_file_id": input_file["id"], "completion_window": window,
             "status": "validating", "created_at": created, "expires_at": created + WINDOW,
             "request_counts": {"total": 0, "completed": 0, "failed": 0},
             "metadata": v.metadata(body), "_reads": 0,
             "_output_expiry": expiry["seconds"] if expiry else None}
    req.app.store.insert(KIND, batch)
    return public(batch)


def _load(req):
    batch = req.app.store.get(KIND, req.params["batch_id"])
    if batch is None:
        raise not_found("batch", req.params["batch_id"])
    return batch


def listing(req):
    return list_page(req, KIND)


def cancel(req):
    store = req.app.store
    with store.transaction():
        batch = _load(req)
        if batch["status"] not in ("validating", "in_progress"):
            raise bad_request("Cannot cancel batch %s: its status is '%s'."
                              % (batch["id"], batch["status"]), "batch_id")
        batch.update(status="cancelling", cancelling_at=now())
        store.update(KIND, batch)
    return public(batch)


def retrieve(req):
    store = req.app.store
    # The input file is read outside the database lock (it may hold 200 MB).
    first = _load(req)
    found = _read_lines(req, first) if first["status"] == "validating" else None
    with store.transaction():
        batch = _load(req)
        batch["_reads"] += 1
        if batch["status"] in ("validating", "in_progress") and now() >= batch["expires_at"]:
            batch.update(status="expired", expired_at=now())
        elif batch["status"] == "cancelling":
            batch.update(status="cancelled", cancelled_at=now())
        elif batch["status"] == "validating" and found is not None:
            _validate(batch, found)
        store.update(KIND, batch)
    if batch["status"] == "in_progress" and batch["_reads"] >= req.app.config.run_polls:
        batch = _run(req, batch["id"])
    return public(batch)


# Input lines.

class _Line:
    __slots__ = ("number", "custom_id", "body")

    def __init__(self, number, custom_id, body):
        self.number = number
        self.custom_id = custom_id
        self.body = body


def _read_lines(req, batch):
    """The requests of the input file, or a list of errors ({code, message, param, line})."""
    store = req.app.store
    errors, lines, seen = [], [], set()

    def fail(code, message, line=None, param=None):
        if len(errors) < MAX_ERRORS:
            errors.append({"code": code, "message": message, "param": param, "line": line})

    if store.get("file", batch["input_file_id"]) is None:
        fail("invalid_input_file", "The input file %s was deleted." % batch["input_file_id"],
             param="input_file_id")
        return errors
    path = store.file_path(batch["input_file_id"])
    if os.path.getsize(path) > MAX_INPUT_BYTES:
        fail("invalid_input_file", "The input file is larger than %d bytes." % MAX_INPUT_BYTES,
             param="input_file_id")
        return errors
    with open(path, "rb") as handle:
        for number, raw in enumerate(handle, 1):
            if not raw.strip():
                continue
            try:
                item = json.loads(raw.decode("utf-8"))
                if isinstance(item, dict):
                    v.unicode_text(item)
            except (UnicodeDecodeError, ValueError, RecursionError, ApiError):
                fail("invalid_json_line", "Line %d is not a JSON object in UTF-8 text." % number,
                     number)
                continue
            if not isinstance(item, dict):
                fail("invalid_json_line", "Line %d is not a JSON object." % number, number)
                continue
            custom_id = item.get("custom_id")
            if not isinstance(custom_id, str) or not custom_id:
                fail("missing_required_parameter", "Line %d has no 'custom_id' string." % number,
                     number, "custom_id")
            elif custom_id in seen:
                fail("duplicate_custom_id", "Line %d repeats the custom_id '%s'."
                     % (number, custom_id), number, "custom_id")
            seen.add(custom_id)
            if item.get("method") != "POST":
                fail("invalid_method", "Line %d: 'method' must be 'POST'." % number, number,
                     "method")
            if item.get("url") != batch["endpoint"]:
                fail("mismatched_endpoint", "Line %d: 'url' is %r, the batch's endpoint is %s."
                     % (number, item.get("url"), batch["endpoint"]), number, "url")
            if not isinstance(item.get("body"), dict):
                fail("missing_required_parameter", "Line %d has no 'body' object." % number,
                     number, "body")
            for name in item:
                if name not in ("custom_id", "method", "url", "body"):
                    fail("unknown_parameter", "Line %d: unknown member '%s'." % (number, name),
                         number, name)
            lines.append(_Line(number, custom_id, item.get("body")))
            if len(lines) > MAX_REQUESTS:
                fail("too_many_requests", "The input file holds more than %d requests."
                     % MAX_REQUESTS, number)
                break
    if not lines and not errors:
        fail("empty_file", "The input file holds no requests.", param="input_file_id")
    return errors or lines


def _validate(batch, found):
    if found and isinstance(found[0], dict):
        batch.update(status="failed", failed_at=now(), errors={"object": "list", "data": found})
        return
    models = [line.body.get("model") for line in found if isinstance(line.body.get("model"), str)]
    if models:
        batch["model"] = models[0]
    batch.update(status="in_progress", in_progress_at=now())
    batch["request_counts"]["total"] = len(found)


# Running.

def _answer(req, line, path):
    """(status, body) of one request, through the same handler as a request on the wire."""
    if line.body.get("stream"):
        error = bad_request("Streaming is not supported in batches.", "stream")
        return error.status, json.loads(error.body())
    inner = Request(req.app, "POST", path, {}, {}, None)
    inner._json = line.body
    try:
        route, inner.params = req.app.router.match("POST", path)
        result = route.handler(inner)
    except ApiError as error:
        return error.status, json.loads(error.body())
    if isinstance(result, Response):
        return result.status, json.loads(result.raw.decode("utf-8"))
    return 200, result


def _usage(total, body):
    usage = body.get("usage") if isinstance(body, dict) else None
    if not isinstance(usage, dict):
        return
    taken = usage.get("input_tokens", usage.get("prompt_tokens", 0)) or 0
    given = usage.get("output_tokens", usage.get("completion_tokens", 0)) or 0
    total["input_tokens"] += taken
    total["output_tokens"] += given
    total["total_tokens"] += taken + given


class _Output:
    """One JSONL file written beside the stored files, visible only once stored."""

    def __init__(self, store, batch_id, which):
        self.store = store
        self.path = store.upload_temp_path()
        self.handle = open(self.path, "wb")
        self.lines = 0
        self.file = {"id": "file-" + new_id("")[:22], "object": "file", "bytes": 0,
                     "created_at": 0, "filename": "%s_%s.jsonl" % (batch_id, which),
                     "purpose": "batch_output", "status": "processed"}

    def write(self, entry):
        self.handle.write(json.dumps(entry, ensure_ascii=False, separators=(",", ":"))
                          .encode("utf-8") + b"\n")
        self.lines += 1

    def store_file(self, expiry):
        """Stores the file (inside the caller's transaction); its id, or None when empty."""
        self.handle.close()
        if not self.lines:
            return None
        created = now()
        self.file.update(bytes=os.path.getsize(self.path), created_at=created)
        if expiry:
            self.file["expires_at"] = created + expiry
        final = self.store.file_path(self.file["id"])
        os.replace(self.path, final)
        try:
            self.store.insert("file", self.file)
        except BaseException:
            os.unlink(final)
            raise
        return self.file["id"]

    def discard(self):
        self.handle.close()
        with contextlib.suppress(OSError):
            os.unlink(self.path)


def _run(req, batch_id):
    store = req.app.store
    with _RUNNING:
        batch = store.get(KIND, batch_id)
        if batch["status"] != "in_progress":
            return batch  # another read ran it, or it was cancelled meanwhile
        found = _read_lines(req, batch)
        outputs = [_Output(store, batch_id, "output"), _Output(store, batch_id, "error")]
        try:
            if found and isinstance(found[0], dict):
                counts = None
            else:
                counts, usage = _run_lines(req, batch, found, *outputs)
            with store.transaction():
                batch = store.get(KIND, batch_id)
                if batch["status"] != "in_progress":
                    return batch
                stamp = now()
                if counts is None:
                    batch.update(status="failed", failed_at=stamp,
                                 errors={"object": "list", "data": found})
                else:
                    batch.update(status="completed", finalizing_at=stamp, completed_at=stamp,
                                 request_counts=counts, usage=usage)
                    for key, output in zip(("output_file_id", "error_file_id"), outputs):
                        ident = output.store_file(batch["_output_expiry"])
                        if ident:
                            batch[key] = ident
                store.update(KIND, batch)
        finally:
            for output in outputs:
                output.discard()
    return batch


def _run_lines(req, batch, lines, output, errors):
    path = batch["endpoint"][len("/v1"):]
    counts = {"total": len(lines), "completed": 0, "failed": 0}
    usage = {"input_tokens": 0, "input_tokens_details": {"cached_tokens": 0},
             "output_tokens": 0, "output_tokens_details": {"reasoning_tokens": 0},
             "total_tokens": 0}
    for line in lines:
        status, body = _answer(req, line, path)
        entry = {"id": new_id("batch_req_"), "custom_id": line.custom_id,
                 "response": {"status_code": status, "request_id": new_id("req_"),
                              "body": body}, "error": None}
        if status < 400:
            counts["completed"] += 1
            _usage(usage, body)
            output.write(entry)
        else:
            counts["failed"] += 1
            error = body.get("error") or {}
            entry["error"] = {"code": error.get("code") or "request_failed",
                              "message": error.get("message", "")}
            errors.write(entry)
    return counts, usage
