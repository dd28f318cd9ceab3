#!/usr/bin/python3
"""Generates the eight beat-network member loaders in params/beat_net/ from the trained sets.

Reads downbeat_member_K.npz (K = 0..7) and fill_order.txt from the model folder, checks
every array's name, order, shape and finiteness, and writes BeatNetMemberK.cpp with member
K's 99,003 values as one flat list in fill order, plus BeatNetMemberHashes.cpp with each
member's value count and content hash for the tests.

The trained sets are licensed CC BY-NC-SA 4.0 (see the model folder's README); the generated
files carry that notice and params/beat_net/NOTICE.md repeats it.

Usage: generate_beat_net_params.py MODEL_DIR PARAMS_BEAT_NET_DIR
"""
import os
import sys

import numpy as np

MEMBERS = 8
UNITS = 25
FNV_OFFSET = 1469598103934665603
FNV_PRIME = 1099511628211
MASK64 = (1 << 64) - 1

NOTICE = [
    "// Trained beat-network parameters: derived from the \"madmom_models\" downbeat networks by the",
    "// Department of Computational Perception, JKU Linz. Licence: Creative Commons",
    "// Attribution-NonCommercial-ShareAlike 4.0 (https://creativecommons.org/licenses/by-nc-sa/4.0/).",
]


def expected_order():
    """[(name, shape)] in the fixed fill order."""
    arrays = []
    for layer in range(3):
        inputs = 314 if layer == 0 else 2 * UNITS
        for direction in ("forward", "backward"):
            for gate in ("cell", "input", "forget", "output"):
                prefix = f"layer{layer}_{direction}_{gate}_"
                arrays += [(prefix + "bias", (UNITS,)), (prefix + "recurrent_weights", (UNITS, UNITS)),
                           (prefix + "input_weights", (inputs, UNITS))]
                if gate != "cell":
                    arrays.append((prefix + "peephole", (UNITS,)))
    arrays += [("output_weights", (2 * UNITS, 3)), ("output_bias", (3,))]
    return arrays


def content_hash(flat):
    h = FNV_OFFSET
    for bits in np.ascontiguousarray(flat, dtype=np.float32).view(np.uint32).tolist():
        h = ((h ^ bits) * FNV_PRIME) & MASK64
    return h


def literal(value):
    text = str(np.float32(value))
    if "." not in text and "e" not in text and "n" not in text:
        text += ".0"
    return text + "f"


def load_member(model_dir, member, order):
    path = os.path.join(model_dir, f"downbeat_member_{member}.npz")
    try:
        data = np.load(path, allow_pickle=False)
    except (OSError, ValueError) as error:
        sys.exit(f"{path}: cannot read: {error}")
    if list(data.files) != [name for name, _ in order]:
        sys.exit(f"{path}: arrays are not exactly those of the fill order")
    parts = []
    for name, shape in order:
        array = data[name]
        if tuple(array.shape) != shape:
            sys.exit(f"{path}: array {name} has shape {tuple(array.shape)}, expected {shape}")
        array = array.astype(np.float32)
        if not np.all(np.isfinite(array)):
            sys.exit(f"{path}: array {name} holds values that are not finite")
        parts.append(array.ravel())
    return np.concatenate(parts)


def main():
    if len(sys.argv) == 1 or {"-h", "--help"} & set(sys.argv[1:]):
        print(__doc__, end="")
        return
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    model_dir, out_dir = sys.argv[1], sys.argv[2]
    order = expected_order()
    with open(os.path.join(model_dir, "fill_order.txt"), encoding="utf-8") as listing:
        names = [line.strip() for line in listing if line.strip()]
    if names != [name for name, _ in order]:
        sys.exit("fill_order.txt differs from the fill order the loaders use")
    head = ["// GENERATED FILE: do not edit. Made by tools/beat_net_params/generate_beat_net_params.py"] + NOTICE
    hashes = []
    for member in range(MEMBERS):
        values = load_member(model_dir, member, order)
        hashes.append((len(values), content_hash(values)))
        flat = [literal(v) for v in values]
        lines = head + [
            f"// Member {member}: {len(values)} values in fill order.",
            '#include "params/BeatNetWeights.h"',
            "",
            "namespace {",
            f"const float kValues[{len(values)}] = {{",
        ]
        lines += ["    " + ", ".join(flat[i:i + 8]) + "," for i in range(0, len(flat), 8)]
        lines += ["};", "}  // namespace", "",
                  f"void LoadBeatNetMemberWeights{member}(BeatNetMember& member) {{",
                  "  FillBeatNetMember(member, kValues, sizeof kValues / sizeof kValues[0]);", "}"]
        with open(os.path.join(out_dir, f"BeatNetMember{member}.cpp"), "w", encoding="utf-8") as out:
            out.write("\n".join(lines) + "\n")
    lines = head + ['#include "params/BeatNetWeights.h"', "",
                    "// Value count and FNV-1a hash of the float bits, in fill order, per member.",
                    "const BeatNetMemberInfo kBeatNetMemberInfo[8] = {"]
    lines += [f"    {{{count}, {h}ull}}," for count, h in hashes]
    lines.append("};")
    with open(os.path.join(out_dir, "BeatNetMemberHashes.cpp"), "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
