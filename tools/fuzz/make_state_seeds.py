#!/usr/bin/env python3
"""Writes every factory preset as a host state blob, for the state fuzzer's seed corpus.

    python3 tools/fuzz/make_state_seeds.py [output folder]

For each resources/presets/*.xml except the default document, which the corpus
already holds as "default-state.bin", writes "preset-<name>.bin" into
tests/fuzz/corpus/state, or into the given folder. A blob is what the plug-in's
getStateInformation writes: the magic "VC2!", the text's length as an unsigned
32-bit little-endian number, the document in its single-line form (the XML
declaration, one space, then the elements without line breaks or indentation)
as UTF-8, and a zero byte.
"""

import os
import struct
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def single_line(document):
    lines = [line.strip() for line in document.replace("\r\n", "\n").split("\n")]
    lines = [line for line in lines if line]
    return lines[0] + " " + "".join(lines[1:])


def blob(text):
    data = text.encode("utf-8")
    return b"VC2!" + struct.pack("<I", len(data)) + data + b"\0"


def main():
    presets = os.path.join(ROOT, "resources", "presets")
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "tests", "fuzz", "corpus", "state")
    os.makedirs(output, exist_ok=True)
    for file_name in sorted(os.listdir(presets)):
        if not file_name.endswith(".xml") or file_name == "Default1.xml":
            continue
        with open(os.path.join(presets, file_name), encoding="utf-8") as f:
            text = single_line(f.read())
        name = "preset-" + file_name[:-4].replace(" ", "-").replace("(", "").replace(")", "") + ".bin"
        with open(os.path.join(output, name), "wb") as f:
            f.write(blob(text))


if __name__ == "__main__":
    main()
