"""Speech: text read out as a deterministic tone pattern, one tone per word, as WAV or raw PCM.

The audio is 24 kHz mono 16-bit little-endian, as the hosted service's "pcm"; each word sounds
for 30 ms per character at a pitch derived from the word, words are parted by 50 ms of silence,
and "speed" divides every duration. So the same text always gives the same bytes, and the length
grows with the text. Compressed formats (mp3, opus, aac, flac) need encoders the standard library
lacks: they, and the description's default of mp3, are refused with a 400 that names the ones
written.
"""

import array
import base64
import hashlib
import io
import math
import re
import sys
import wave

from . import validation as v
from .errors import bad_request
from .routing import Response, sse_event

RATE = 24000
AMPLITUDE = 8000
CHAR_SECONDS = 0.03
GAP_SECONDS = 0.05
LEAD_SECONDS = 0.1
MAX_INPUT = 4096
WRITTEN = ("wav", "pcm")
NOT_WRITTEN = ("mp3", "opus", "aac", "flac")
SSE_PIECE = 32 * 1024
NO_SSE_MODELS = ("tts-1", "tts-1-hd")
CONTENT_TYPES = {"wav": "audio/wav", "pcm": "audio/pcm"}
WORD = re.compile(r"\S+")


def register(router):
    router.add("POST", "/audio/speech", speech)


def _period(word):
    """One period of the word's tone: between 40 and 119 samples (600 to 200 Hz)."""
    length = 40 + hashlib.sha256(word.encode("utf-8")).digest()[0] % 80
    samples = array.array("h", (int(AMPLITUDE * math.sin(2 * math.pi * k / length))
                                for k in range(length)))
    if sys.byteorder == "big":
        samples.byteswap()
    return samples.tobytes()


def _silence(seconds):
    return b"\0\0" * int(round(seconds * RATE))


def pcm(text, speed=1.0):
    """The 16-bit little-endian samples that read `text` out."""
    pieces = [_silence(LEAD_SECONDS / speed)]
    for index, word in enumerate(WORD.findall(text)):
        if index:
            pieces.append(_silence(GAP_SECONDS / speed))
        period = _period(word)
        periods = max(1, int(round(len(word) * CHAR_SECONDS / speed * RATE / (len(period) // 2))))
        pieces.append(period * periods)
    return b"".join(pieces)


def wav(samples):
    out = io.BytesIO()
    with wave.open(out, "wb") as audio:
        audio.setnchannels(1)
        audio.setsampwidth(2)
        audio.setframerate(RATE)
        audio.writeframes(samples)
    return out.getvalue()


def _voice(body):
    voice = body["voice"]
    v.expect((isinstance(voice, str) and voice.strip()) or (
        isinstance(voice, dict) and set(voice) == {"id"} and isinstance(voice["id"], str)
        and voice["id"].strip()), "Invalid 'voice': expected a voice name such as 'alloy' or "
        "{\"id\": \"voice_...\"}.", "voice")


def speech(req):
    body = req.json(allowed=("model", "input", "instructions", "voice", "response_format",
                             "speed", "stream_format"), required=("model", "input", "voice"))
    model = v.string(body, "model", nullable=False)
    text = v.string(body, "input", nullable=False, max_len=MAX_INPUT)
    v.string(body, "instructions", max_len=MAX_INPUT)
    _voice(body)
    fmt = v.string(body, "response_format", "mp3", nullable=False)
    if fmt in NOT_WRITTEN:
        raise bad_request("Unsupported 'response_format': '%s'%s is not written by this service; "
                          "ask for 'wav' or 'pcm' (24 kHz mono 16-bit)."
                          % (fmt, " (the default)" if "response_format" not in body else ""),
                          "response_format", "unsupported_value")
    v.expect(fmt in WRITTEN, "Invalid value for 'response_format': '%s'. Supported values are: "
             "'mp3', 'opus', 'aac', 'flac', 'wav' and 'pcm'." % fmt, "response_format")
    speed = v.number(body, "speed", 0.25, 4.0, 1.0)
    stream_format = v.string(body, "stream_format", "audio", nullable=False)
    v.expect(stream_format in ("audio", "sse"), "Invalid value for 'stream_format': '%s'. "
             "Supported values are: 'sse' and 'audio'." % stream_format, "stream_format")
    v.expect(stream_format == "audio" or model not in NO_SSE_MODELS,
             "Invalid 'stream_format': 'sse' is not supported for %s." % model, "stream_format")
    samples = pcm(text, speed)
    audio = wav(samples) if fmt == "wav" else samples
    if stream_format == "sse":
        words = len(WORD.findall(text))
        return Response(stream=_events(audio, words, len(samples) // 2),
                        content_type="text/event-stream")
    return Response(raw=audio, content_type=CONTENT_TYPES[fmt])


def _events(audio, words, frames):
    for start in range(0, len(audio), SSE_PIECE):
        yield sse_event("speech.audio.delta", {
            "type": "speech.audio.delta",
            "audio": base64.b64encode(audio[start:start + SSE_PIECE]).decode("ascii")})
    # An audio token stands for 20 ms of sound here.
    output = max(1, frames // (RATE // 50))
    yield sse_event("speech.audio.done", {
        "type": "speech.audio.done",
        "usage": {"input_tokens": words, "output_tokens": output,
                  "total_tokens": words + output}})
