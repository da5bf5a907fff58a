#!/usr/bin/env python3
"""Writes a service-like JSON answer of about SIZE megabytes to PATH.

Usage: generate.py PATH [SIZE] [--files]

The answer is an array of objects with nested members, texts with escapes
and non-ASCII characters, integers and fractions; keys are not sorted.
With --files it is a file list instead, as `read files` gets it: an object
whose "files" member is a long list of small entries (about 150 bytes each).
"""
import json
import random
import sys

WORDS = ["alpha", "beta", "gamma", "delta", "zelk", "ulvenor", "café", "naïve", "日本語", "Ελληνικά",
         "emoji 🎉", "quote \"x\"", "tab\there", "line\nbreak", "<tag>", "a&b", "back\\slash", "€uro"]


def text(rng, words):
    return " ".join(rng.choice(WORDS) for _ in range(words))


def item(rng, index):
    files = [{"name": f"file-{index}-{k}.bin", "size": rng.randrange(1, 10**9),
              "sha256": "%064x" % rng.getrandbits(256), "ratio": rng.random()}
             for k in range(rng.randrange(0, 4))]
    return {
        "id": rng.randrange(1, 10**7),
        "path": f"/{index}/{rng.randrange(1, 50)}",
        "name": text(rng, 3),
        "description": text(rng, rng.randrange(5, 30)),
        "score": rng.uniform(-1000, 1000),
        "tiny": rng.random() * 1e-9,
        "huge": rng.random() * 1e25,
        "active": rng.random() < 0.5,
        "deleted": None,
        "tags": [rng.choice(WORDS) for _ in range(rng.randrange(0, 5))],
        "owner": {"name": text(rng, 2), "email": f"user{index}@example.org", "level": rng.randrange(0, 10)},
        "files": files,
        "created": f"2025-{rng.randrange(1, 13):02d}-{rng.randrange(1, 29):02d}T12:00:00Z",
    }


def file_entry(rng, index):
    return {"fileId": index, "name": f"file-{index}.bin", "path": f"/242855/1/{index}",
            "size": rng.randrange(1, 10**9), "sha256": "%064x" % rng.getrandbits(256)}


def main():
    args = [arg for arg in sys.argv[1:] if arg != "--files"]
    files = len(args) < len(sys.argv) - 1
    path = args[0]
    target = int(float(args[1]) * 1024 * 1024) if len(args) > 1 else 100 * 1024 * 1024
    rng = random.Random(20260307)
    make, opening, closing = (file_entry, '{"files":[', "]}") if files else (item, "[", "]")
    written = 0
    with open(path, "w", encoding="utf-8") as out:
        out.write(opening)
        index = 0
        while written < target:
            chunk = json.dumps(make(rng, index), ensure_ascii=False, separators=(",", ":"))
            out.write(("," if index else "") + chunk)
            written += len(chunk.encode("utf-8")) + 1
            index += 1
        out.write(closing)


if __name__ == "__main__":
    main()
