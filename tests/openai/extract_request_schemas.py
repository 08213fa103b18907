#!/usr/bin/env python3
"""Extracts the request schemas of "/responses" and "/conversations" (or, with --chat, of
"/chat/completions") from the service's API description, with every schema they reach, into the
compact fixture that the object-model tests validate request bodies against. Descriptions and
examples are dropped (the keywords, not members of those names); the rest is kept as is.

Usage: extract_request_schemas.py openapi.yaml > responses_request_schemas.json
       extract_request_schemas.py --chat openapi-subset.json > chat_request_schemas.json
       extract_request_schemas.py --families openapi-subset.json > families_request_schemas.json
       extract_request_schemas.py --assistants openapi.yaml > assistants_request_schemas.json
(the description is read as YAML or as JSON, by its file name)

With --families the roots are the request bodies of the families beside the catalogue (uploads,
batches, fine-tuning jobs, speech, vector-store search and files, embeddings, images and the
transcription form) instead; with --assistants the bodies that start and continue a run
(create a run, create a thread and run it, submit tool outputs).
"""
import json
import sys

DROP = {"description", "example", "examples", "title", "x-oaiMeta", "x-stainless-const",
        "deprecated", "x-oaiTypeLabel", "x-oaiExpandable", "x-oaiSupportedSDKs"}


def strip(node):
    if isinstance(node, dict):
        out = {k: strip(v) for k, v in node.items() if k not in DROP}
        # The names of "properties" are members of the body, not keywords ("description" of a
        # function tool): they stay.
        if isinstance(node.get("properties"), dict):
            out["properties"] = {k: strip(v) for k, v in node["properties"].items()}
        return out
    if isinstance(node, list):
        return [strip(v) for v in node]
    return node


ASSISTANTS_ROOTS = ("CreateRunRequest", "CreateThreadAndRunRequest", "SubmitToolOutputsRunRequest")
FAMILY_ROOTS = ("CreateUploadRequest", "CompleteUploadRequest", "CreateBatchRequest",
                "CreateFineTuningJobRequest", "CreateSpeechRequest", "VectorStoreSearchRequest",
                "CreateVectorStoreFileRequest", "UpdateVectorStoreFileAttributesRequest",
                "CreateEmbeddingRequest", "CreateImageRequest", "CreateTranscriptionRequest")


def load(path):
    with open(path, encoding="utf-8") as source:
        if path.endswith((".yaml", ".yml")):
            import yaml
            return yaml.safe_load(source)
        return json.load(source)


def main():
    mode = sys.argv[1] if sys.argv[1] in ("--chat", "--families", "--assistants") else ""
    api = load(sys.argv[-1])
    schemas = api["components"]["schemas"]
    if mode == "--families":
        roots = {name: schemas[name] for name in FAMILY_ROOTS}
    elif mode == "--assistants":
        roots = {name: schemas[name] for name in ASSISTANTS_ROOTS}
    elif mode == "--chat":
        roots = {"CreateChatCompletionRequest": schemas["CreateChatCompletionRequest"]}
    else:
        # The body of "add items" is written inline in its path; it gets a name of its own here.
        items_body = api["paths"]["/conversations/{conversation_id}/items"]["post"]["requestBody"]
        roots = {
            "CreateResponse": schemas["CreateResponse"],
            "CreateConversationBody": schemas["CreateConversationBody"],
            "UpdateConversationBody": schemas["UpdateConversationBody"],
            "CreateConversationItemsBody": items_body["content"]["application/json"]["schema"],
        }
    out = {}

    def reach(node):
        if isinstance(node, dict):
            for key, value in node.items():
                if key == "$ref":
                    name = value.split("/")[-1]
                    if name not in out:
                        out[name] = strip(schemas[name])
                        reach(schemas[name])
                else:
                    reach(value)
        elif isinstance(node, list):
            for value in node:
                reach(value)

    for name, schema in roots.items():
        out[name] = strip(schema)
        reach(schema)
    # YAML reads unquoted dates as dates: written back as their text.
    json.dump({"components": {"schemas": dict(sorted(out.items()))}}, sys.stdout,
              separators=(",", ":"), sort_keys=False, default=str)
    sys.stdout.write("\n")


if __name__ == "__main__":
    main()
