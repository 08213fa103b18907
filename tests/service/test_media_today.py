"""Speech (WAV and PCM whose length grows with the text, streamed as events on request),
today's image members per model, streamed transcriptions and embeddings with dimensions and
base64. JSON answers are validated against the API description by the test client, streamed
events here against the description's event schemas."""

import base64
import io
import json
import struct
import unittest
import wave
import zlib

from svc_testlib import ApiDescription, Client, ServiceTestCase


def sse(answer, schema):
    """The data of each event of a streamed answer, validated against `schema`."""
    api = ApiDescription.get()
    events = []
    for block in answer.raw.decode("utf-8").split("\n\n"):
        if not block.strip():
            continue
        fields = dict(item.split(": ", 1) for item in block.split("\n"))
        data = json.loads(fields["data"])
        api.validate(data, api.schema(schema), fields["event"])
        if fields["event"] != data["type"]:
            raise AssertionError("event %s carries %s" % (fields["event"], data["type"]))
        events.append(data)
    return events


def wav_seconds(data):
    with wave.open(io.BytesIO(data)) as audio:
        assert (audio.getnchannels(), audio.getsampwidth(), audio.getframerate()) == \
            (1, 2, 24000)
        return audio.getnframes() / 24000.0


class SpeechTest(ServiceTestCase):
    def speak(self, text, client=None, **members):
        body = {"model": "gpt-4o-mini-tts", "input": text, "voice": "alloy",
                "response_format": "wav"}
        body.update(members)
        return (client or self.client).post("/audio/speech", body, beta=False)

    def test_wav_length_grows_with_the_text_and_shrinks_with_speed(self):
        short = self.speak("Hello")
        self.assertEqual((short.status, short.header("content-type")), (200, "audio/wav"))
        longer = self.speak("Hello there, how are you today?")
        self.assertGreater(wav_seconds(longer.raw), wav_seconds(short.raw) + 0.5)
        self.assertEqual(self.speak("Hello").raw, short.raw)
        self.assertNotEqual(self.speak("Hallo").raw, short.raw)
        fast = self.speak("Hello there, how are you today?", speed=2.0)
        self.assertAlmostEqual(wav_seconds(fast.raw), wav_seconds(longer.raw) / 2, delta=0.02)
        # The samples are sound, not silence.
        with wave.open(io.BytesIO(short.raw)) as audio:
            frames = audio.readframes(audio.getnframes())
        self.assertGreater(max(struct.unpack("<%dh" % (len(frames) // 2), frames)), 4000)

    def test_pcm_is_the_wav_samples_without_the_header(self):
        text = "Raw samples please"
        pcm = self.speak(text, response_format="pcm")
        self.assertEqual(pcm.header("content-type"), "audio/pcm")
        with wave.open(io.BytesIO(self.speak(text).raw)) as audio:
            self.assertEqual(pcm.raw, audio.readframes(audio.getnframes()))

    def test_streamed_speech_carries_the_same_audio_in_events(self):
        text = "word " * 400
        answer = self.speak(text, stream_format="sse")
        self.assertEqual(answer.header("content-type"), "text/event-stream")
        events = sse(answer, "CreateSpeechResponseStreamEvent")
        deltas = [e for e in events if e["type"] == "speech.audio.delta"]
        self.assertGreater(len(deltas), 1)
        self.assertEqual(events[-1]["type"], "speech.audio.done")
        self.assertEqual(events[-1]["usage"]["input_tokens"], 400)
        audio = b"".join(base64.b64decode(e["audio"]) for e in deltas)
        self.assertEqual(audio, self.speak(text).raw)

    def test_refused_requests(self):
        cases = [
            ({"response_format": None}, "mp3"),  # the description's default: not written here
            ({"response_format": "flac"}, "flac"),
            ({"response_format": "ogg"}, "ogg"),
            ({"speed": 5}, "speed"),
            ({"voice": ""}, "voice"),
            ({"input": "x" * 4097}, "input"),
            ({"stream_format": "sse", "model": "tts-1"}, "tts-1"),
            ({"pitch": 3}, "pitch"),
        ]
        for change, fragment in cases:
            with self.subTest(change=change):
                body = {"model": "tts-1", "input": "hi", "voice": "alloy",
                        "response_format": "wav"}
                body.update(change)
                body = {k: val for k, val in body.items() if val is not None}
                self.assertError(self.client.post("/audio/speech", body, beta=False), 400,
                                 fragment)

    def test_azure_form_and_custom_voice(self):
        azure = Client(self.service, prefix="/openai/deployments/tts", azure=True)
        answer = self.speak("Hi", client=azure, voice={"id": "voice_123"})
        self.assertGreater(wav_seconds(answer.raw), 0.1)


class ImageTest(ServiceTestCase):
    def generate(self, **members):
        body = {"prompt": "a red kite over the sea"}
        body.update(members)
        return self.client.post("/images/generations", body, beta=False)

    def png_of(self, encoded):
        data = base64.b64decode(encoded)
        self.assertEqual(data[:8], b"\x89PNG\r\n\x1a\n")
        width, height, depth, colour = struct.unpack(">IIBB", data[16:26])
        idat = data.index(b"IDAT")
        length = struct.unpack(">I", data[idat - 4:idat])[0]
        pixels = zlib.decompress(data[idat + 4:idat + 4 + length])
        return colour, width, pixels

    def test_gpt_image_models_report_what_they_made(self):
        made = self.generate(model="gpt-image-1", quality="high", size="1536x1024",
                             background="transparent", output_format="png", n=2).json
        self.assertEqual((made["background"], made["output_format"], made["size"],
                          made["quality"]), ("transparent", "png", "1536x1024", "high"))
        self.assertEqual(len(made["data"]), 2)
        self.assertNotIn("url", made["data"][0])
        self.assertEqual(made["usage"]["total_tokens"],
                         made["usage"]["input_tokens"] + made["usage"]["output_tokens"])
        colour, width, pixels = self.png_of(made["data"][0]["b64_json"])
        # RGBA: the first pixel of the first row (after its filter byte) is clear.
        self.assertEqual((colour, pixels[4]), (6, 0))
        self.assertEqual(pixels[1 + 4 * (width + 1) + 3 + 1], 255)
        opaque = self.generate(model="gpt-image-1").json
        self.assertEqual((opaque["background"], opaque["quality"], opaque["size"]),
                         ("opaque", "medium", "1024x1024"))
        self.assertEqual(self.png_of(opaque["data"][0]["b64_json"])[0], 2)

    def test_older_models_answer_urls_on_request(self):
        made = self.generate(model="dall-e-3", quality="hd", style="natural",
                             response_format="url").json
        self.assertTrue(made["data"][0]["url"].startswith("data:image/png;base64,"))
        self.assertNotIn("background", made)

    def test_members_a_model_does_not_take_are_refused(self):
        cases = [
            ({"model": "dall-e-2", "background": "transparent"}, "background"),
            ({"model": "gpt-image-1", "response_format": "url"}, "response_format"),
            ({"model": "gpt-image-1", "output_format": "jpeg"}, "output_format"),
            ({"model": "gpt-image-1", "quality": "hd"}, "quality"),
            ({"model": "dall-e-3", "n": 2}, "n"),
            ({"model": "dall-e-2", "n": 11}, "n"),
            ({"model": "dall-e-2", "size": "1536x1024"}, "size"),
            ({"model": "gpt-image-1", "output_compression": 101}, "output_compression"),
        ]
        for change, param in cases:
            with self.subTest(change=change):
                error = self.assertError(self.generate(**change), 400)
                self.assertEqual(error["param"], param)

    def test_edits_take_the_same_members_as_form_fields(self):
        source = base64.b64decode(self.generate().json["data"][0]["b64_json"])
        edit = self.client.upload("in.png", source, purpose=None, field="image",
                                  extra={"prompt": "add a hat", "model": "gpt-image-1",
                                         "background": "transparent", "n": "2"},
                                  path="/images/edits", content_type="image/png")
        self.assertEqual(edit.status, 200, edit.raw)
        self.assertEqual((edit.json["background"], len(edit.json["data"])), ("transparent", 2))
        refused = self.client.upload("in.png", source, purpose=None, field="image",
                                     extra={"prompt": "p", "model": "gpt-image-1",
                                            "output_format": "webp"},
                                     path="/images/edits", content_type="image/png")
        self.assertError(refused, 400, "webp")


class TranscriptionTest(ServiceTestCase):
    def transcribe(self, **fields):
        audio = self.client.post("/audio/speech", {"model": "tts-1", "input": "one two three",
                                                   "voice": "alloy", "response_format": "wav"},
                                 beta=False).raw
        extra = {"model": "gpt-4o-transcribe"}
        extra.update(fields)
        return self.client.upload("speech.wav", audio, purpose=None, extra=extra,
                                  path="/audio/transcriptions", content_type="audio/wav")

    def test_streamed_transcription_sends_deltas_then_the_text(self):
        plain = self.transcribe().json["text"]
        answer = self.transcribe(stream="true")
        self.assertEqual(answer.header("content-type"), "text/event-stream")
        events = sse(answer, "CreateTranscriptionResponseStreamEvent")
        self.assertEqual({e["type"] for e in events[:-1]}, {"transcript.text.delta"})
        self.assertGreater(len(events), 3)
        self.assertEqual("".join(e["delta"] for e in events[:-1]), plain)
        self.assertEqual((events[-1]["type"], events[-1]["text"]), ("transcript.text.done",
                                                                    plain))
        self.assertEqual(events[-1]["usage"]["output_tokens"], len(events) - 1)

    def test_verbose_words_and_logprobs(self):
        verbose = self.transcribe(response_format="verbose_json", language="en",
                                  **{"timestamp_granularities[]": "word"}).json
        words = verbose["text"].split()
        self.assertEqual([w["word"] for w in verbose["words"]], words)
        self.assertAlmostEqual(verbose["words"][-1]["end"], verbose["duration"], places=2)
        self.assertEqual((verbose["language"], verbose["segments"][0]["text"]),
                         ("en", verbose["text"]))
        plain = self.transcribe(**{"include[]": "logprobs"}).json
        self.assertEqual("".join(p["token"] for p in plain["logprobs"]), plain["text"])
        streamed = sse(self.transcribe(stream="true", **{"include[]": "logprobs"}),
                       "CreateTranscriptionResponseStreamEvent")
        self.assertEqual(streamed[0]["logprobs"][0]["token"], streamed[0]["delta"])
        self.assertError(self.transcribe(**{"include[]": "everything"}), 400, "include")

    def test_stream_is_ignored_for_whisper_and_checked_otherwise(self):
        ignored = self.transcribe(stream="true", model="whisper-1")
        self.assertEqual(ignored.header("content-type"), "application/json")
        self.assertIn("seconds", ignored.json["text"])
        self.assertError(self.transcribe(stream="maybe"), 400, "stream")
        self.assertError(self.transcribe(stream="true", response_format="srt"), 400,
                         "response_format")
        translated = self.client.upload("a.wav", b"RIFF", purpose=None,
                                        extra={"model": "whisper-1", "stream": "true"},
                                        path="/audio/translations")
        self.assertError(translated, 400, "stream")


class EmbeddingTest(ServiceTestCase):
    def embed(self, validate=True, **members):
        body = {"model": "text-embedding-3-large", "input": ["red apple", "green pear"]}
        body.update(members)
        return self.client.post("/embeddings", body, beta=False, validate=validate)

    def test_dimensions_and_base64_agree(self):
        floats = self.embed(dimensions=256).json["data"]
        self.assertEqual(len(floats[1]["embedding"]), 256)
        # The description's answer schema knows float arrays only: checked once decoded.
        answer = self.embed(dimensions=256, encoding_format="base64", validate=False).json
        raw = base64.b64decode(answer["data"][1]["embedding"], validate=True)
        decoded = struct.unpack("<256f", raw)
        answer["data"][1]["embedding"] = list(decoded)
        answer["data"][0]["embedding"] = [0.0]
        api = ApiDescription.get()
        api.validate(answer, api.response_schema("POST", "/embeddings"), "base64 embeddings")
        for mine, theirs in zip(decoded, floats[1]["embedding"]):
            self.assertAlmostEqual(mine, theirs, places=6)
        self.assertEqual(len(self.embed().json["data"][0]["embedding"]), 3072)

    def test_dimensions_beyond_the_model_are_refused(self):
        cases = [({"dimensions": 3073}, "3072"),
                 ({"model": "text-embedding-3-small", "dimensions": 1537}, "1536"),
                 ({"model": "text-embedding-ada-002", "dimensions": 8}, "does not support"),
                 # 0 used to fall back to the model's length, true to pass as 1.
                 ({"dimensions": 0}, "dimensions"), ({"dimensions": True}, "dimensions"),
                 ({"encoding_format": "int8"}, "encoding_format")]
        for change, fragment in cases:
            with self.subTest(change=change):
                self.assertError(self.embed(**change), 400, fragment)


if __name__ == "__main__":
    unittest.main()
