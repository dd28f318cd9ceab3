#!/usr/bin/python3
"""Generates the note network's parameter code in params/ from a weights file.

The weights file is an .npz with one float array per parameter, named and shaped exactly as
in note_net_arrays.py (kernels [out][in][rows][columns]); the trainer exports this format.
Writes:
  params/NoteNetArrays.h        extern declarations of the 82 arrays and the 14 kernel fillers
  params/NoteNetArrays.cpp      the arrays in table order (one-dimensional ones with values,
                                kernels zero-filled), the parameter table and, beside them,
                                each array's shape, element count and content hash
  params/NoteNetKernels*.cpp    the kernel fillers, each with its values as one flat list

Usage: generate_note_net_params.py WEIGHTS.npz PARAMS_DIR --label "what the weights are"
"""
import argparse
import os
import sys

import numpy as np

from note_net_arrays import expected_arrays

# Kernel values per generated filler file: keeps each translation unit quick to compile.
VALUES_PER_FILE = 140000

FNV_OFFSET = 1469598103934665603
FNV_PRIME = 1099511628211
MASK64 = (1 << 64) - 1


def content_hash(values):
    """FNV-1a over the float32 bit patterns in row-major order (the C++ test repeats it)."""
    h = FNV_OFFSET
    for bits in np.ascontiguousarray(values, dtype=np.float32).ravel().view(np.uint32).tolist():
        h = ((h ^ bits) * FNV_PRIME) & MASK64
    return h


def literal(value):
    text = str(np.float32(value))
    if "." not in text and "e" not in text:
        text += ".0"
    return text + "f"


def value_lines(values, per_line=8):
    flat = [literal(v) for v in np.asarray(values, dtype=np.float32).ravel()]
    return [", ".join(flat[i:i + per_line]) + "," for i in range(0, len(flat), per_line)]


def load_weights(path):
    """The weights as float32 arrays; exits with a message naming the first bad array."""
    try:
        data = np.load(path, allow_pickle=False)
    except (OSError, ValueError) as error:
        sys.exit(f"{path}: cannot read weights: {error}")
    expected = expected_arrays()
    names = {name for name, _ in expected}
    extra = sorted(set(data.files) - names)
    if extra:
        sys.exit(f"{path}: unexpected arrays: {', '.join(extra)}")
    weights = {}
    for name, shape in expected:
        if name not in data.files:
            sys.exit(f"{path}: array {name} is missing")
        array = data[name]
        if tuple(array.shape) != shape:
            sys.exit(f"{path}: array {name} has shape {tuple(array.shape)}, expected {shape}")
        array = array.astype(np.float32)
        if not np.all(np.isfinite(array)):
            sys.exit(f"{path}: array {name} holds values that are not finite")
        weights[name] = array
    return weights


def banner(source, label):
    return [
        "// GENERATED FILE: do not edit. Made by tools/note_net_params/generate_note_net_params.py",
        f"// from {os.path.basename(source)}: {label}.",
    ]


def write(path, lines):
    with open(path, "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")


def kernel_groups():
    return [(int(name.split("_")[2][1:]), name, shape) for name, shape in expected_arrays() if len(shape) == 4]


def write_header(out_dir, head):
    lines = head + [
        "// The note network's 82 parameter arrays and the kernel fillers.",
        "#pragma once",
        "#include <vector>",
        "",
        '#include "engine/nn/Tensor.h"',
        "",
    ]
    for name, shape in expected_arrays():
        kind = "ConvKernel" if len(shape) == 4 else "std::vector<float>"
        lines.append(f"extern {kind} {name};")
    lines.append("")
    for group, _, _ in kernel_groups():
        lines.append(f"void FillNoteNetKernel{group}();")
    write(os.path.join(out_dir, "NoteNetArrays.h"), lines)


def write_arrays(out_dir, head, weights):
    expected = expected_arrays()
    lines = head + [
        "// Defined in table order, which is also their order of construction.",
        '#include "params/NoteNetArrays.h"',
        "",
        '#include "params/NoteNetWeights.h"',
        "",
    ]
    for name, shape in expected:
        if len(shape) == 4:
            dims = ", ".join(str(s) for s in shape)
            lines.append(f"ConvKernel {name} = MakeConvKernel({dims});")
        else:
            lines.append(f"std::vector<float> {name} = {{")
            lines += ["    " + line for line in value_lines(weights[name])]
            lines.append("};")
    lines += ["", "void** NoteNetParameterTable(void* table[kNoteNetArrayCount]) {"]
    for index, (name, _) in enumerate(expected):
        lines.append(f"  table[{index}] = &{name};")
    lines += ["  return table;", "}", "",
              "// Shape, element count and FNV-1a hash of the float bits of every array's weights.",
              "const NoteNetArrayInfo kNoteNetArrayInfo[kNoteNetArrayCount] = {"]
    for name, shape in expected:
        dims = ", ".join(str(s) for s in shape + (1,) * (4 - len(shape)))
        count = int(np.prod(shape))
        lines.append(f'    {{"{name}", {len(shape)}, {{{dims}}}, {count}, {content_hash(weights[name])}ull}},')
    lines.append("};")
    write(os.path.join(out_dir, "NoteNetArrays.cpp"), lines)


def write_fillers(out_dir, head, weights):
    files, current, size = [], [], 0
    for group, name, shape in kernel_groups():
        count = int(np.prod(shape))
        if current and size + count > VALUES_PER_FILE:
            files.append(current)
            current, size = [], 0
        current.append((group, name, shape))
        size += count
    files.append(current)
    for stale in os.listdir(out_dir):
        if stale.startswith("NoteNetKernels") and stale.endswith(".cpp"):
            os.remove(os.path.join(out_dir, stale))
    for members in files:
        first, last = members[0][0], members[-1][0]
        lines = head + [f"// Kernel fillers {first} to {last}.", '#include "params/NoteNetArrays.h"', "",
                        "namespace {"]
        for group, name, shape in members:
            lines.append(f"// {name} {list(shape)}, row-major: [out][in][row][column].")
            lines.append(f"const float kKernel{group}Values[{int(np.prod(shape))}] = {{")
            lines += ["    " + line for line in value_lines(weights[name])]
            lines.append("};")
        lines.append("}  // namespace")
        for group, name, shape in members:
            out, inp, rows, cols = shape
            lines += [
                "",
                f"void FillNoteNetKernel{group}() {{",
                f"  const float* value = kKernel{group}Values;",
                f"  for (int o = 0; o < {out}; ++o)",
                f"    for (int i = 0; i < {inp}; ++i)",
                f"      for (int h = 0; h < {rows}; ++h)",
                f"        for (int w = 0; w < {cols}; ++w) {name}[o][i][h][w] = *value++;",
                "}",
            ]
        suffix = f"{first}" if first == last else f"{first}to{last}"
        write(os.path.join(out_dir, f"NoteNetKernels{suffix}.cpp"), lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("weights")
    parser.add_argument("params_dir")
    parser.add_argument("--label", required=True, help="one line saying what the weights are")
    # A command line of nothing asks for the usage.
    args = parser.parse_args(sys.argv[1:] or ["--help"])
    weights = load_weights(args.weights)
    head = banner(args.weights, args.label)
    write_header(args.params_dir, head)
    write_arrays(args.params_dir, head, weights)
    write_fillers(args.params_dir, head, weights)


if __name__ == "__main__":
    main()
