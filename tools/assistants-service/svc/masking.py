"""Keys and other secrets masked wherever a request is written down (the request log, the
"/_control/requests" list, error reports on standard error).

A header or query parameter counts as secret by its name, in any case: "Authorization",
"api-key", "X-Api-Key", "?key=...", "access_token" and the like. Masking a harmless one by
mistake costs nothing; leaking a key into a log that is kept and shared does.
"""

import re
import urllib.parse

SECRET_NAME = re.compile(r"auth|key|token|secret|passw|cookie|signature|^sig$", re.IGNORECASE)
# Names that look secret but carry what a test of the client wants to read back.
PUBLIC_NAMES = ("idempotency-key",)
MASK = "***"


def secret_name(name):
    return bool(SECRET_NAME.search(name)) and name.lower() not in PUBLIC_NAMES


def mask_header(name, value):
    if not secret_name(name):
        return value
    scheme, _, secret = value.partition(" ")
    if secret and scheme.lower() in ("bearer", "basic"):
        return scheme + " " + MASK  # the scheme tells how the client authenticated
    return MASK


def mask_headers(headers):
    return {name: mask_header(name, value) for name, value in headers.items()}


def mask_target(target):
    """The request target with the values of secret query parameters masked; the rest of it
    byte for byte as received."""
    path, mark, query = target.partition("?")
    if not mark:
        return target
    fields = []
    for field in query.split("&"):
        name, equals, _ = field.partition("=")
        if secret_name(urllib.parse.unquote_plus(name)):
            field = name + (equals or "=") + MASK
        fields.append(field)
    return path + "?" + "&".join(fields)
