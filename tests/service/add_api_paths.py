#!/usr/bin/env python3
"""Adds paths of the service's full API description, with every component schema they reach, to
the compact description that the service tests validate against (openapi-subset.json here).
Prose (descriptions, summaries, examples) is left out as in the rest of that file; schemas
already there are kept as they are.

Usage: add_api_paths.py FULL_DESCRIPTION(.yaml|.json) SUBSET.json PATH...
Reading the YAML form needs PyYAML; the JSON form needs nothing beyond the standard library.
"""

import json
import sys

DROP = {"description", "summary", "example", "examples", "x-oaiMeta"}


def strip(node, names=False):
    """`names`: the keys of `node` are names (of properties), never prose to drop."""
    if isinstance(node, dict):
        return {k: strip(v, k == "properties") for k, v in node.items()
                if names or k not in DROP}
    if isinstance(node, list):
        return [strip(v) for v in node]
    return node


def load(path):
    with open(path, encoding="utf-8") as handle:
        if path.endswith(".json"):
            return json.load(handle)
        import yaml  # only for the YAML form of the full description
        return yaml.load(handle, Loader=getattr(yaml, "CSafeLoader", yaml.SafeLoader))


def references(node, found):
    if isinstance(node, dict):
        ref = node.get("$ref")
        if isinstance(ref, str) and ref.startswith("#/components/schemas/"):
            found.add(ref.rsplit("/", 1)[1])
        for value in node.values():
            references(value, found)
    elif isinstance(node, list):
        for value in node:
            references(value, found)


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    full = load(argv[0])
    with open(argv[1], encoding="utf-8") as handle:
        subset = json.load(handle)
    schemas = full["components"]["schemas"]
    wanted = set()
    for path in argv[2:]:
        if path not in full["paths"]:
            print("no path %s in %s" % (path, argv[0]), file=sys.stderr)
            return 1
        item = strip(full["paths"][path])
        subset["paths"][path] = item
        references(item, wanted)
    done = set()
    while wanted - done:
        name = sorted(wanted - done)[0]
        done.add(name)
        if name in subset["components"]["schemas"]:
            continue
        schema = strip(schemas[name])
        subset["components"]["schemas"][name] = schema
        references(schema, wanted)
    with open(argv[1], "w", encoding="utf-8") as handle:
        json.dump(subset, handle, ensure_ascii=False, separators=(",", ":"))
        handle.write("\n")
    print("%d paths, %d schemas" % (len(subset["paths"]), len(subset["components"]["schemas"])))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
