"""Uploads: a large file sent in parts and assembled into an ordinary file on completion.

An upload declares its size up front; parts are kept in parts/ until the upload completes (the
parts named, in the order named, become the file) or is cancelled or expires (they are removed).
The parts may never add up to more than the declared size, so a client cannot fill the disk past
what it announced.
"""

import contextlib
import hashlib
import os
import re

from . import validation as v
from .errors import bad_request, not_found
from .multipart import Form
from .storage import new_id, now, public

KIND = "upload"
PART_KIND = "upload.part"
PURPOSES = ("assistants", "batch", "fine-tune", "vision")
MAX_BYTES = 8 * 1024 * 1024 * 1024
MAX_PART_BYTES = 64 * 1024 * 1024
LIFETIME = 3600
MIME_TYPE = re.compile(r"^[\w.+-]+/[\w.+-]+$")
COPY_PIECE = 1024 * 1024


def register(router):
    router.add("POST", "/uploads", create)
    router.add("POST", "/uploads/{upload_id}/parts", add_part)
    router.add("POST", "/uploads/{upload_id}/complete", complete)
    router.add("POST", "/uploads/{upload_id}/cancel", cancel)


def _file_expiry(body):
    value = body.get("expires_after")
    if value is None:
        return None
    v.expect(isinstance(value, dict) and set(value) == {"anchor", "seconds"}
             and value["anchor"] == "created_at" and isinstance(value["seconds"], int)
             and not isinstance(value["seconds"], bool) and 3600 <= value["seconds"] <= 2592000,
             "Invalid 'expires_after': expected {\"anchor\": \"created_at\", \"seconds\": "
             "3600-2592000}.", "expires_after")
    return value["seconds"]


def create(req):
    body = req.json(allowed=("filename", "purpose", "bytes", "mime_type", "expires_after"),
                    required=("filename", "purpose", "bytes", "mime_type"))
    filename = v.string(body, "filename", nullable=False, max_len=512)
    filename = os.path.basename(filename.replace("\\", "/"))
    v.expect(filename, "Invalid 'filename': expected a file name.", "filename")
    purpose = v.string(body, "purpose", nullable=False)
    v.expect(purpose in PURPOSES, "Invalid value for 'purpose': '%s'. Supported values are: %s."
             % (purpose, ", ".join("'%s'" % p for p in PURPOSES)), "purpose")
    size = body["bytes"]
    v.expect(isinstance(size, int) and not isinstance(size, bool) and 0 <= size <= MAX_BYTES,
             "Invalid 'bytes': expected a whole number of bytes from 0 to %d (8 GB)." % MAX_BYTES,
             "bytes")
    mime = v.string(body, "mime_type", nullable=False, max_len=255)
    v.expect(MIME_TYPE.match(mime), "Invalid 'mime_type': expected a MIME type such as "
             "'text/jsonl', got '%s'." % mime, "mime_type")
    created = now()
    upload = {"id": new_id("upload_"), "object": "upload", "bytes": size, "created_at": created,
              "expires_at": created + LIFETIME, "filename": filename, "purpose": purpose,
              "status": "pending", "file": None, "_mime_type": mime,
              "_file_expiry": _file_expiry(body)}
    req.app.store.insert(KIND, upload)
    return public(upload)


def _load(req):
    """The request's upload, turned "expired" once its hour has passed unfinished."""
    upload_id = req.params["upload_id"]
    upload = req.app.store.get(KIND, upload_id)
    if upload is None:
        raise not_found("upload", upload_id)
    if upload["status"] == "pending" and now() >= upload["expires_at"]:
        upload["status"] = "expired"
        req.app.store.update(KIND, upload)
        _remove_parts(req.app.store, upload["id"])
    return upload


def _pending(upload, doing):
    v.expect(upload["status"] == "pending", "Cannot %s upload %s: its status is '%s'."
             % (doing, upload["id"], upload["status"]), "upload_id")


def _remove_parts(store, upload_id):
    for part in store.all(PART_KIND, upload_id):
        with contextlib.suppress(OSError):
            os.unlink(store.part_path(part["id"]))
    store.delete_children(upload_id, PART_KIND)


def add_part(req):
    store = req.app.store
    declared = req.body.declared_length()
    # Refused before a byte of it is stored; the form's own framing needs far less than 1 MiB.
    v.expect(declared is None or declared <= MAX_PART_BYTES + 1024 * 1024,
             "Invalid 'data': a part holds at most %d bytes (64 MB), this request has %d."
             % (MAX_PART_BYTES, declared), "data")
    with Form(store.upload_temp_path) as form:
        form.parse(req.body, req.header("Content-Type", ""))
        for name in list(form.fields) + list(form.files):
            v.expect(name == "data", "Unrecognized request argument supplied: %s" % name, name)
        data = form.files.get("data")
        if data is None:
            raise bad_request("Missing required parameter: 'data' (a file part with the part's "
                              "bytes)." if "data" not in form.fields else
                              "Invalid 'data': send the part's bytes as a file part (with a "
                              "filename), not as a plain field.", "data")
        v.expect(data.size <= MAX_PART_BYTES, "Invalid 'data': a part holds at most %d bytes "
                 "(64 MB), this one has %d." % (MAX_PART_BYTES, data.size), "data")
        part = {"id": new_id("part_"), "object": "upload.part", "created_at": now(),
                "upload_id": req.params["upload_id"], "_bytes": data.size}
        with store.transaction():
            upload = _load(req)
            _pending(upload, "add a part to")
            held = sum(p["_bytes"] for p in store.all(PART_KIND, upload["id"]))
            v.expect(held + data.size <= upload["bytes"],
                     "Invalid 'data': the upload was created for %d bytes; its parts would hold "
                     "%d." % (upload["bytes"], held + data.size), "data")
            path = store.part_path(part["id"])
            form.keep("data", path)
            try:
                store.insert(PART_KIND, part, upload["id"])
            except BaseException:
                os.unlink(path)
                raise
    return public(part)


def _part_ids(req, body, upload_id):
    ids = body["part_ids"]
    v.expect(isinstance(ids, list) and all(isinstance(i, str) for i in ids),
             "Invalid type for 'part_ids': expected an array of strings.", "part_ids")
    v.expect(len(set(ids)) == len(ids), "Invalid 'part_ids': a part is named more than once.",
             "part_ids")
    parts = []
    for index, part_id in enumerate(ids):
        part = req.app.store.get(PART_KIND, part_id, upload_id)
        v.expect(part is not None, "Invalid 'part_ids[%d]': no part '%s' in upload %s."
                 % (index, part_id, upload_id), "part_ids")
        parts.append(part)
    return parts


def _assemble(store, parts, path):
    """Writes the parts one after the other to `path`; the MD5 hex digest of the result."""
    digest = hashlib.md5(usedforsecurity=False)
    with open(path, "wb") as out:
        for part in parts:
            with open(store.part_path(part["id"]), "rb") as piece_file:
                while True:
                    piece = piece_file.read(COPY_PIECE)
                    if not piece:
                        break
                    digest.update(piece)
                    out.write(piece)
    return digest.hexdigest()


def complete(req):
    body = req.json(allowed=("part_ids", "md5"), required=("part_ids",), optional_body=False)
    md5 = v.string(body, "md5")
    store = req.app.store
    upload = _load(req)
    _pending(upload, "complete")
    parts = _part_ids(req, body, upload["id"])
    total = sum(p["_bytes"] for p in parts)
    v.expect(total == upload["bytes"], "Invalid 'part_ids': the parts named hold %d bytes, the "
             "upload was created for %d." % (total, upload["bytes"]), "part_ids")
    # The parts are copied outside the database lock: assembling gigabytes must not hold up
    # every other request. The state is checked again before the file is made visible.
    temp = store.upload_temp_path()
    try:
        try:
            digest = _assemble(store, parts, temp)
        except FileNotFoundError:
            # A cancel or another completion removed the parts meanwhile.
            raise bad_request("Cannot complete upload %s: it was finished meanwhile."
                              % upload["id"], "upload_id")
        v.expect(md5 is None or md5.lower() == digest, "Invalid 'md5': the parts assembled have "
                 "MD5 %s, not %s." % (digest, md5), "md5")
        created = now()
        file_obj = {"id": "file-" + new_id("")[:22], "object": "file", "bytes": total,
                    "created_at": created, "filename": upload["filename"],
                    "purpose": upload["purpose"], "status": "processed"}
        if upload.get("_file_expiry"):
            file_obj["expires_at"] = created + upload["_file_expiry"]
        with store.transaction():
            upload = _load(req)
            _pending(upload, "complete")
            os.replace(temp, store.file_path(file_obj["id"]))
            try:
                store.insert("file", file_obj)
                upload.update(status="completed", file=file_obj)
                store.update(KIND, upload)
            except BaseException:
                os.unlink(store.file_path(file_obj["id"]))
                raise
    finally:
        with contextlib.suppress(OSError):
            os.unlink(temp)
    _remove_parts(store, upload["id"])
    return public(upload)


def cancel(req):
    store = req.app.store
    with store.transaction():
        upload = _load(req)
        _pending(upload, "cancel")
        upload["status"] = "cancelled"
        store.update(KIND, upload)
        _remove_parts(store, upload["id"])
    return public(upload)
