"""Fine-tuning jobs: a job checks its training file, runs, and succeeds at status read number
`--run-polls` with a fine-tuned model (listed by the models endpoints), one checkpoint per epoch,
a results file and the events of each stage.

The numbers a job reports (seed, losses, trained tokens) derive from its id and training file,
so nothing depends on the clock but the timestamps. A paused job stops advancing and reads
"queued" until resumed: the API description's statuses name no "paused".
"""

import hashlib
import json
import os

from . import validation as v
from .api_files import load as load_file
from .errors import bad_request, not_found
from .listing import list_page
from .storage import new_id, now, public

KIND = "fine_tuning.job"
EVENT_KIND = "fine_tuning.job.event"
CHECKPOINT_KIND = "fine_tuning.job.checkpoint"
METHODS = ("supervised", "dpo", "reinforcement")
ACTIVE = ("validating_files", "queued", "running")
DEFAULT_EPOCHS = 3
MAX_TRAINING_BYTES = 64 * 1024 * 1024
CREATE_MEMBERS = ("model", "training_file", "hyperparameters", "suffix", "validation_file",
                  "integrations", "seed", "method", "metadata")


def register(router):
    router.add("POST", "/fine_tuning/jobs", create)
    router.add("GET", "/fine_tuning/jobs", listing)
    router.add("GET", "/fine_tuning/jobs/{fine_tuning_job_id}", retrieve)
    router.add("POST", "/fine_tuning/jobs/{fine_tuning_job_id}/cancel", cancel)
    router.add("POST", "/fine_tuning/jobs/{fine_tuning_job_id}/pause", pause)
    router.add("POST", "/fine_tuning/jobs/{fine_tuning_job_id}/resume", resume)
    router.add("GET", "/fine_tuning/jobs/{fine_tuning_job_id}/events", events)
    router.add("GET", "/fine_tuning/jobs/{fine_tuning_job_id}/checkpoints", checkpoints)


def _hyperparameters(value, param):
    if value is None:
        return {}
    v.expect(isinstance(value, dict), "Invalid type for '%s': expected an object." % param, param)
    limits = {"batch_size": (1, 256, int), "n_epochs": (1, 50, int),
              "learning_rate_multiplier": (0, None, (int, float)),
              "beta": (0, 2, (int, float)), "reasoning_effort": None,
              "compute_multiplier": (0, None, (int, float)), "eval_interval": (1, None, int),
              "eval_samples": (1, None, int)}
    for name, item in value.items():
        where = "%s.%s" % (param, name)
        v.expect(name in limits, "Unrecognized request argument supplied: %s" % where, where)
        if item == "auto" or limits[name] is None:
            continue
        low, high, kind = limits[name]
        v.expect(isinstance(item, kind) and not isinstance(item, bool) and item >= low and (
            high is None or item <= high) and (low != 0 or item > 0),
            "Invalid '%s': expected 'auto' or a number%s." % (
                where, " from %s to %s" % (low, high) if high else " above %s" % low), where)
    return dict(value)


def _method(body):
    method = body.get("method")
    top = _hyperparameters(body.get("hyperparameters"), "hyperparameters")
    if method is None:
        return {"type": "supervised", "supervised": {"hyperparameters": top}}, top
    v.expect(isinstance(method, dict) and method.get("type") in METHODS,
             "Invalid 'method.type': expected one of %s." % ", ".join(METHODS), "method.type")
    kind = method["type"]
    for name in method:
        v.expect(name in ("type", kind), "Invalid 'method': '%s' does not go with type '%s'."
                 % (name, kind), "method." + name)
    detail = method.get(kind) or {}
    v.expect(isinstance(detail, dict), "Invalid type for 'method.%s'." % kind, "method." + kind)
    v.expect(kind != "reinforcement" or isinstance(detail.get("grader"), dict),
             "Missing required parameter: 'method.reinforcement.grader'.",
             "method.reinforcement.grader")
    params = _hyperparameters(detail.get("hyperparameters"),
                              "method.%s.hyperparameters" % kind)
    params = {**top, **params}
    return {"type": kind, kind: dict(detail, hyperparameters=params)}, params


def _file(req, body, name, required):
    ident = v.string(body, name, nullable=not required)
    if ident is None:
        return None
    file_obj = load_file(req, ident, name)
    v.expect(file_obj["purpose"] == "fine-tune", "Invalid '%s': file %s has purpose '%s', "
             "expected 'fine-tune'." % (name, ident, file_obj["purpose"]), name)
    return ident


def _seed(job_id):
    return int.from_bytes(hashlib.sha256(job_id.encode("ascii")).digest()[:4], "big") >> 1


def create(req):
    body = req.json(allowed=CREATE_MEMBERS, required=("model", "training_file"))
    model = v.string(body, "model", nullable=False, max_len=256)
    v.expect(model.strip(), "Invalid 'model': expected a model name.", "model")
    suffix = v.string(body, "suffix", max_len=64)
    v.expect(suffix is None or (suffix and ":" not in suffix),
             "Invalid 'suffix': 1 to 64 characters without ':'.", "suffix")
    method, params = _method(body)
    seed = body.get("seed")
    v.expect(seed is None or (isinstance(seed, int) and not isinstance(seed, bool)
                              and 0 <= seed <= 2147483647),
             "Invalid 'seed': expected an integer from 0 to 2147483647.", "seed")
    integrations = body.get("integrations")
    v.expect(integrations is None or (isinstance(integrations, list) and len(integrations) <= 5),
             "Invalid 'integrations': at most 5.", "integrations")
    training = _file(req, body, "training_file", True)
    validation = _file(req, body, "validation_file", False)
    job_id = new_id("ftjob-")
    job = {"id": job_id, "object": "fine_tuning.job", "created_at": now(), "error": None,
           "fine_tuned_model": None, "finished_at": None, "hyperparameters": _shown(params),
           "model": model, "organization_id": "org-local", "result_files": [],
           "status": "validating_files", "trained_tokens": None, "training_file": training,
           "validation_file": validation, "integrations": integrations,
           "seed": _seed(job_id) if seed is None else seed, "estimated_finish": None,
           "method": method, "metadata": v.metadata(body),
           "_suffix": suffix, "_params": params, "_reads": 0, "_paused": False}
    store = req.app.store
    with store.transaction():
        store.insert(KIND, job)
        _event(store, job, "Validating training file: %s" % training)
    return public(job)


def _shown(params):
    """The top-level hyperparameters as jobs report them ("auto" where unset)."""
    return {name: params.get(name, "auto")
            for name in ("batch_size", "learning_rate_multiplier", "n_epochs")}


def _event(store, job, message, level="info", data=None):
    event = {"object": "fine_tuning.job.event", "id": new_id("ftevent-"), "created_at": now(),
             "level": level, "message": message, "type": "message" if data is None else
             "metrics", "data": data or {}}
    store.insert(EVENT_KIND, event, job["id"])


def _load(req):
    job = req.app.store.get(KIND, req.params["fine_tuning_job_id"])
    if job is None:
        raise not_found("fine-tuning job", req.params["fine_tuning_job_id"])
    return job


def _examples(req, job):
    """(examples, words) of the training file, or an error text naming the faulty line."""
    store = req.app.store
    if store.get("file", job["training_file"]) is None:
        return "The training file %s was deleted." % job["training_file"]
    try:
        with open(store.file_path(job["training_file"]), "rb") as handle:
            raw = handle.read(MAX_TRAINING_BYTES + 1)
    except OSError:
        return "The training file %s cannot be read." % job["training_file"]
    if len(raw) > MAX_TRAINING_BYTES:
        return "The training file is larger than %d bytes." % MAX_TRAINING_BYTES
    examples, words = 0, 0
    for number, line in enumerate(raw.decode("utf-8", errors="replace").splitlines(), 1):
        if not line.strip():
            continue
        try:
            example = json.loads(line)
        except ValueError:
            example = None
        if not isinstance(example, dict):
            return "The training file has an invalid example on line %d: expected a JSON " \
                   "object." % number
        examples += 1
        words += len(line.split())
    if not examples:
        return "The training file holds no examples."
    return examples, words


def _resolved(job):
    params = job["_params"]
    epochs = params.get("n_epochs")
    return {"batch_size": 1 if params.get("batch_size", "auto") == "auto"
            else params["batch_size"],
            "learning_rate_multiplier": 1.8 if params.get("learning_rate_multiplier",
                                                          "auto") == "auto"
            else params["learning_rate_multiplier"],
            "n_epochs": DEFAULT_EPOCHS if epochs in (None, "auto") else epochs}


def _start(req, job):
    store = req.app.store
    found = _examples(req, job)
    if isinstance(found, str):
        job.update(status="failed", finished_at=now(), error={
            "code": "invalid_training_file", "message": found, "param": "training_file"})
        _event(store, job, found, level="error")
        return
    job["_examples"], job["_words"] = found
    job["hyperparameters"] = _resolved(job)
    job["status"] = "running"
    _event(store, job, "Files validated, moving job to queued state")
    _event(store, job, "Fine-tuning job started")


def _loss(job, epoch):
    return round(2.0 / (epoch + 1) + (job["seed"] % 97) / 10000.0, 4)


def _succeed(req, job):
    store = req.app.store
    params = job["hyperparameters"]
    epochs = params["n_epochs"]
    steps_per_epoch = max(1, -(-job["_examples"] // params["batch_size"]))
    name = "ft:%s:local:%s:%s" % (job["model"], job["_suffix"] or "", job["id"][-8:])
    stamp = now()
    for epoch in range(1, epochs + 1):
        step = epoch * steps_per_epoch
        loss = _loss(job, epoch)
        accuracy = round(1.0 - loss / 2.5, 4)
        metrics = {"step": float(step), "train_loss": loss, "train_mean_token_accuracy": accuracy,
                   "valid_loss": round(loss * 1.1, 4),
                   "valid_mean_token_accuracy": round(accuracy * 0.95, 4),
                   "full_valid_loss": round(loss * 1.1, 4),
                   "full_valid_mean_token_accuracy": round(accuracy * 0.95, 4)}
        _event(store, job, "Step %d/%d: training loss=%.4f" % (step, epochs * steps_per_epoch,
                                                                loss),
               data={"step": step, "train_loss": loss, "train_mean_token_accuracy": accuracy,
                     "total_steps": epochs * steps_per_epoch})
        store.insert(CHECKPOINT_KIND, {
            "id": new_id("ftckpt_"), "object": "fine_tuning.job.checkpoint", "created_at": stamp,
            "fine_tuned_model_checkpoint": name if epoch == epochs else
            "%s:ckpt-step-%d" % (name, step),
            "step_number": step, "metrics": metrics, "fine_tuning_job_id": job["id"]},
            job["id"])
        _event(store, job, "Checkpoint created at step %d" % step)
    results = _results_file(req, job, epochs, steps_per_epoch)
    store.insert("model", {"id": name, "object": "model", "created": stamp,
                           "owned_by": "user-local"})
    job.update(status="succeeded", fine_tuned_model=name, finished_at=stamp,
               trained_tokens=job["_words"] * epochs, result_files=[results])
    _event(store, job, "New fine-tuned model created: %s" % name)
    _event(store, job, "The job has successfully completed")


def _results_file(req, job, epochs, steps_per_epoch):
    """A CSV of the training metrics per epoch, as a file of purpose "fine-tune-results"."""
    store = req.app.store
    lines = ["step,train_loss,train_accuracy"]
    for epoch in range(1, epochs + 1):
        loss = _loss(job, epoch)
        lines.append("%d,%.4f,%.4f" % (epoch * steps_per_epoch, loss, 1.0 - loss / 2.5))
    data = ("\n".join(lines) + "\n").encode("ascii")
    file_obj = {"id": "file-" + new_id("")[:22], "object": "file", "bytes": len(data),
                "created_at": now(), "filename": "step_metrics.csv",
                "purpose": "fine-tune-results", "status": "processed"}
    temp = store.upload_temp_path()
    with open(temp, "wb") as handle:
        handle.write(data)
    os.replace(temp, store.file_path(file_obj["id"]))
    store.insert("file", file_obj)
    return file_obj["id"]


def _advance(req, job):
    """One status read moves an active, unpaused job along."""
    if job["status"] not in ACTIVE or job["_paused"]:
        return
    job["_reads"] += 1
    if job["status"] == "validating_files":
        _start(req, job)
    if job["status"] == "running" and job["_reads"] >= req.app.config.run_polls:
        _succeed(req, job)


def retrieve(req):
    store = req.app.store
    with store.transaction():
        job = _load(req)
        _advance(req, job)
        store.update(KIND, job)
    return public(job)


def _metadata_filter(req):
    wanted = {key[len("metadata["):-1]: value for key, value in req.query.items()
              if key.startswith("metadata[") and key.endswith("]")}
    if not wanted:
        return None
    return lambda job: all((job.get("metadata") or {}).get(k) == val
                           for k, val in wanted.items())


def listing(req):
    return list_page(req, KIND, where=_metadata_filter(req))


def _change(req, allowed, verb, apply):
    store = req.app.store
    with store.transaction():
        job = _load(req)
        if not allowed(job):
            raise bad_request("Cannot %s fine-tuning job %s: its status is '%s'%s." % (
                verb, job["id"], job["status"], " (paused)" if job["_paused"] else ""),
                "fine_tuning_job_id")
        apply(store, job)
        store.update(KIND, job)
    return public(job)


def cancel(req):
    def apply(store, job):
        job.update(status="cancelled", _paused=False)
        _event(store, job, "Fine-tuning job cancelled")
    return _change(req, lambda job: job["status"] in ACTIVE, "cancel", apply)


def pause(req):
    def apply(store, job):
        job.update(_paused=True, _held=job["status"], status="queued")
        _event(store, job, "Fine-tuning job paused")
    return _change(req, lambda job: job["status"] in ACTIVE and not job["_paused"], "pause",
                   apply)


def resume(req):
    def apply(store, job):
        job.update(_paused=False, status=job.pop("_held"))
        _event(store, job, "Fine-tuning job resumed")
    return _change(req, lambda job: job["_paused"], "resume", apply)


def _paged(req, kind, default_limit):
    # The description's default page sizes differ per list; the listing helper's is 20.
    if not req.query.get("limit"):
        req.query["limit"] = str(default_limit)
    return list_page(req, kind, _load(req)["id"])


def events(req):
    return _paged(req, EVENT_KIND, 20)


def checkpoints(req):
    return _paged(req, CHECKPOINT_KIND, 10)
