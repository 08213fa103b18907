"""Images (generations, edits, variations: a small valid PNG) and audio transcription and
translation (a fixed text naming the uploaded file's length, streamed as text deltas on
request).

Images follow the members each model takes: "response_format" and "style" are for the older
models (which answer base64 unless a URL is asked for), "background", "output_format" and
"output_compression" for the GPT image models, which answer base64 with the resolved background,
format, size and quality and a token usage. PNG is the one format written ("jpeg" and "webp"
answer 400); a transparent background gives a PNG with an alpha channel whose border is clear.
"""

import base64
import hashlib
import re
import struct
import wave
import zlib

from . import validation as v
from .errors import bad_request
from .multipart import Form
from .routing import Response, sse_event
from .storage import now

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
IMAGE_SIDE = 16
QUALITIES = {"dall-e-2": ("standard", "auto"), "dall-e-3": ("standard", "hd", "auto"),
             "gpt-image": ("low", "medium", "high", "auto")}
SIZES = {"dall-e-2": ("256x256", "512x512", "1024x1024", "auto"),
         "dall-e-3": ("1024x1024", "1792x1024", "1024x1792", "auto"),
         "gpt-image": ("1024x1024", "1536x1024", "1024x1536", "auto")}
GPT_ONLY = ("background", "output_format", "output_compression", "moderation")
DALL_E_ONLY = ("response_format", "style")
# Streaming is not offered for this model: its "stream" is ignored, as the description says.
STREAM_IGNORED_MODELS = ("whisper-1",)
DELTA = re.compile(r"\S+\s*")


def register(router):
    router.add("POST", "/images/generations", generate_image)
    router.add("POST", "/images/edits", edit_image)
    router.add("POST", "/images/variations", vary_image)
    router.add("POST", "/audio/transcriptions", transcribe)
    router.add("POST", "/audio/translations", translate)


def png(seed_text, transparent=False):
    """A small PNG whose colours derive from `seed_text`; with `transparent`, an RGBA image
    whose border pixels are fully transparent."""
    digest = hashlib.sha256(seed_text.encode("utf-8")).digest()
    rows = []
    for y in range(IMAGE_SIDE):
        row = bytearray(b"\x00")  # filter: none
        for x in range(IMAGE_SIDE):
            k = (x // 4 + y // 4 * 4) % 10 * 3
            row += digest[k:k + 3]
            if transparent:
                border = x in (0, IMAGE_SIDE - 1) or y in (0, IMAGE_SIDE - 1)
                row.append(0 if border else 255)
        rows.append(bytes(row))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(
            ">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", IMAGE_SIDE, IMAGE_SIDE, 8, 6 if transparent else 2, 0, 0, 0)
    return (PNG_SIGNATURE + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"".join(rows)))
            + chunk(b"IEND", b""))


def _integer(value, default, name):
    if value is None:
        return default
    if isinstance(value, str):
        try:
            return int(value)
        except ValueError:
            pass
    v.expect(isinstance(value, int) and not isinstance(value, bool),
             "Invalid type for '%s': expected an integer." % name, name)
    return value


class ImageOptions:
    """The image members of a request, checked against what its model takes. `get(name)` reads
    a member (None when absent): JSON values for generations, form fields (text) for edits."""

    def __init__(self, get, prompt):
        self.prompt = prompt
        self.model = get("model") or "dall-e-2"
        v.expect(isinstance(self.model, str), "Invalid type for 'model': expected a string.",
                 "model")
        family = self.family = ("gpt-image" if self.model.startswith("gpt-image") else
                                "dall-e-3" if self.model == "dall-e-3" else "dall-e-2")
        for name in GPT_ONLY if family != "gpt-image" else DALL_E_ONLY:
            v.expect(get(name) is None, "Invalid '%s': not supported for %s."
                     % (name, self.model), name)
        self.count = _integer(get("n"), 1, "n")
        most = 1 if family == "dall-e-3" else 10
        v.expect(1 <= self.count <= most, "Invalid 'n': must be %s for %s." % (
            "1" if most == 1 else "between 1 and 10", self.model), "n")
        self.quality = self._choice(get, "quality", QUALITIES[family])
        self.size = self._choice(get, "size", SIZES[family])
        self._choice(get, "style", ("vivid", "natural"))
        self.response_format = self._choice(get, "response_format", ("url", "b64_json"))
        self.background = self._choice(get, "background", ("transparent", "opaque", "auto"))
        output_format = self._choice(get, "output_format", ("png", "jpeg", "webp"))
        v.expect(output_format in (None, "png"), "Unsupported 'output_format': '%s' is not "
                 "written by this service; ask for 'png'." % output_format, "output_format",
                 "unsupported_value")
        compression = _integer(get("output_compression"), 100, "output_compression")
        v.expect(0 <= compression <= 100, "Invalid 'output_compression': must be between 0 and "
                 "100.", "output_compression")
        self._choice(get, "moderation", ("low", "auto"))

    def _choice(self, get, name, allowed):
        value = get(name)
        v.expect(value is None or value in allowed, "Invalid value for '%s': '%s'. Supported "
                 "values for %s are: %s." % (name, value, self.model, ", ".join(allowed)), name)
        return value

    def answer(self, seed):
        gpt = self.family == "gpt-image"
        transparent = gpt and self.background == "transparent"
        kind = "b64_json" if gpt else (self.response_format or "b64_json")
        data = []
        for index in range(self.count):
            encoded = base64.b64encode(png("%s#%d" % (seed, index), transparent)).decode("ascii")
            data.append({"revised_prompt": self.prompt,
                         kind: encoded if kind == "b64_json" else
                         "data:image/png;base64," + encoded})
        out = {"created": now(), "data": data}
        if gpt:
            words = len(self.prompt.split())
            image_tokens = 272 * self.count
            out.update(background="transparent" if transparent else "opaque",
                       output_format="png",
                       size=self.size if self.size not in (None, "auto") else "1024x1024",
                       quality=self.quality if self.quality not in (None, "auto") else "medium",
                       usage={"input_tokens": words, "output_tokens": image_tokens,
                              "total_tokens": words + image_tokens,
                              "input_tokens_details": {"text_tokens": words, "image_tokens": 0},
                              "output_tokens_details": {"image_tokens": image_tokens,
                                                        "text_tokens": 0}})
        return out


def generate_image(req):
    body = req.json(allowed=("prompt", "model", "n", "quality", "response_format", "size",
                             "style", "user", "background", "moderation", "output_format",
                             "output_compression"), required=("prompt",))
    prompt = v.string(body, "prompt", nullable=False)
    return ImageOptions(body.get, prompt).answer(prompt)


def _image_form(req, need_prompt):
    form = Form(req.app.store.upload_temp_path)
    try:
        form.parse(req.body, req.header("Content-Type", ""))
        image = form.files.get("image") or form.files.get("image[]")
        if image is None:
            raise bad_request("Missing required parameter: 'image'.", "image")
        with open(image.path, "rb") as handle:
            if handle.read(8) != PNG_SIGNATURE:
                raise bad_request("Invalid input image: the image must be a PNG file.", "image")
        prompt = form.fields.get("prompt")
        if need_prompt and not prompt:
            raise bad_request("Missing required parameter: 'prompt'.", "prompt")
        options = ImageOptions(form.fields.get, prompt or "")
        return options.answer("%s|%s|%d" % (prompt or "variation", image.filename, image.size))
    finally:
        form.discard()


def edit_image(req):
    return _image_form(req, need_prompt=True)


def vary_image(req):
    return _image_form(req, need_prompt=False)


def _audio_length(path):
    """The duration of a WAVE file in seconds, or None for other formats."""
    try:
        with wave.open(path, "rb") as audio:
            return audio.getnframes() / float(audio.getframerate() or 1)
    except (wave.Error, EOFError, OSError):
        return None


def _audio(req, verb):
    with Form(req.app.store.upload_temp_path) as form:
        form.parse(req.body, req.header("Content-Type", ""))
        part = form.files.get("file")
        if part is None:
            raise bad_request("Missing required parameter: 'file'.", "file")
        if not form.fields.get("model"):
            raise bad_request("Missing required parameter: 'model'.", "model")
        seconds = _audio_length(part.path)
        length = "%d bytes" % part.size
        if seconds is not None:
            length += ", %.2f seconds" % seconds
        text = "%s of %s (%s)." % (verb, part.filename, length)
        fmt = form.fields.get("response_format") or "json"
        stream = _streamed(form.fields, verb)
        fields = dict(form.fields)
    logprobs = _wants_logprobs(fields, verb)
    if stream:
        v.expect(fmt in ("json", "text"), "Invalid 'response_format': a streamed transcription "
                 "is 'json' or 'text'.", "response_format")
        return Response(stream=_transcript_events(text, part.size, logprobs),
                        content_type="text/event-stream")
    if fmt == "text":
        return Response(raw=text.encode("utf-8"), content_type="text/plain; charset=utf-8")
    if fmt in ("srt", "vtt"):
        cue = "00:00:00,000 --> 00:00:01,000" if fmt == "srt" else "00:00:00.000 --> 00:00:01.000"
        head = "1\n" if fmt == "srt" else "WEBVTT\n\n"
        return Response(raw=("%s%s\n%s\n" % (head, cue, text)).encode("utf-8"),
                        content_type="text/plain; charset=utf-8")
    if fmt == "verbose_json":
        return _verbose(verb, text, seconds or 0.0, fields)
    if fmt != "json":
        raise bad_request("Invalid 'response_format': expected json, text, srt, verbose_json "
                          "or vtt.", "response_format")
    out = {"text": text}
    if logprobs:
        out["logprobs"] = _logprobs(text)
    return out


def _wants_logprobs(fields, verb):
    # Repeated form fields keep their last value: "include[]" names one inclusion here.
    wanted = fields.get("include[]", fields.get("include"))
    if wanted is None:
        return False
    v.expect(wanted == "logprobs" and verb == "Transcription",
             "Invalid 'include': only 'logprobs', and only for transcriptions.", "include")
    return True


def _logprobs(text):
    """Certain tokens: one per word, log-probability 0."""
    return [{"token": word, "logprob": 0.0, "bytes": list(word.encode("utf-8"))}
            for word in DELTA.findall(text)]


def _verbose(verb, text, seconds, fields):
    """One segment over the whole audio and, when asked for, the words spread evenly on it."""
    granularity = fields.get("timestamp_granularities[]",
                             fields.get("timestamp_granularities", "segment"))
    v.expect(granularity in ("word", "segment"), "Invalid 'timestamp_granularities': expected "
             "'word' or 'segment'.", "timestamp_granularities")
    words = text.split()
    out = {"task": "transcribe" if verb == "Transcription" else "translate",
           "language": fields.get("language") or "english", "duration": seconds, "text": text,
           "segments": [{"id": 0, "seek": 0, "start": 0.0, "end": seconds, "text": text,
                         "tokens": list(range(len(words))), "temperature": 0.0,
                         "avg_logprob": 0.0, "compression_ratio": 1.0,
                         "no_speech_prob": 0.0}]}
    if granularity == "word":
        step = seconds / (len(words) or 1)
        out["words"] = [{"word": word, "start": round(index * step, 3),
                         "end": round((index + 1) * step, 3)}
                        for index, word in enumerate(words)]
    return out


def transcribe(req):
    return _audio(req, "Transcription")


def translate(req):
    return _audio(req, "Translation")


def _streamed(fields, verb):
    raw = fields.get("stream")
    if raw is None:
        return False
    v.expect(raw in ("true", "false"), "Invalid 'stream': expected true or false.", "stream")
    v.expect(raw == "false" or verb == "Transcription", "Unrecognized request argument "
             "supplied: stream", "stream")
    return raw == "true" and fields.get("model") not in STREAM_IGNORED_MODELS


def _transcript_events(text, size, logprobs):
    """The text in word deltas, then the whole text with a token usage (input: one token per
    kilobyte of audio; output: one per delta)."""
    pieces = DELTA.findall(text)
    for piece in pieces:
        delta = {"type": "transcript.text.delta", "delta": piece}
        if logprobs:
            delta["logprobs"] = _logprobs(piece)
        yield sse_event("transcript.text.delta", delta)
    taken = max(1, size // 1024)
    yield sse_event("transcript.text.done", {
        "type": "transcript.text.done", "text": text,
        "usage": {"type": "tokens", "input_tokens": taken, "output_tokens": len(pieces),
                  "total_tokens": taken + len(pieces),
                  "input_token_details": {"text_tokens": 0, "audio_tokens": taken}}})
