#!/usr/bin/python3
"""Reference forward pass of the beat-network ensemble in plain NumPy (float64).

Reads the trained member sets (downbeat_member_K.npz) and a feature matrix written as raw
little-endian float32, frames x 314, and writes the averaged ensemble output (frames x 3,
raw float32) and, with --member K, member K's own output as well. It shares no code with the
C++ runtime: the C++ tests compare against it.

Per time step and direction: input and forget gates see the previous cell state through
their peepholes, the cell candidate has none, the output gate sees the new cell state;
h = output * tanh(c). Each layer passes its [forward h, backward h] rows on unchanged (no
further activation), and the output layer applies a softmax per row.

Usage: beat_net_reference.py MODEL_DIR FEATURES.f32 ENSEMBLE_OUT.f32 [--member K MEMBER_OUT.f32]
"""
import os
import sys

import numpy as np

UNITS = 25
FEATURES = 314
MEMBERS = 8


def sigmoid(x):
    return 0.5 * (1.0 + np.tanh(0.5 * x))  # 1 / (1 + exp(-x)) without overflow


def direction(params, prefix, x, reverse):
    """Hidden states [T][UNITS] of one direction over the rows of x."""
    def gate(name):
        return (params[f"{prefix}_{name}_bias"].astype(np.float64),
                params[f"{prefix}_{name}_input_weights"].astype(np.float64),
                params[f"{prefix}_{name}_recurrent_weights"].astype(np.float64))
    cell_b, cell_w, cell_r = gate("cell")
    in_b, in_w, in_r = gate("input")
    fg_b, fg_w, fg_r = gate("forget")
    out_b, out_w, out_r = gate("output")
    in_p = params[f"{prefix}_input_peephole"].astype(np.float64)
    fg_p = params[f"{prefix}_forget_peephole"].astype(np.float64)
    out_p = params[f"{prefix}_output_peephole"].astype(np.float64)

    steps = x.shape[0]
    hidden = np.zeros((steps, UNITS))
    h = np.zeros(UNITS)
    c = np.zeros(UNITS)
    order = range(steps - 1, -1, -1) if reverse else range(steps)
    for t in order:
        xt = x[t]
        i = sigmoid(in_b + xt @ in_w + h @ in_r + in_p * c)
        f = sigmoid(fg_b + xt @ fg_w + h @ fg_r + fg_p * c)
        g = np.tanh(cell_b + xt @ cell_w + h @ cell_r)
        c = f * c + g * i
        o = sigmoid(out_b + xt @ out_w + h @ out_r + out_p * c)
        h = np.tanh(c) * o
        hidden[t] = h
    return hidden


def member_output(params, features):
    x = features.astype(np.float64)
    for layer in range(3):
        forward = direction(params, f"layer{layer}_forward", x, False)
        backward = direction(params, f"layer{layer}_backward", x, True)
        x = np.concatenate([forward, backward], axis=1)
    logits = x @ params["output_weights"].astype(np.float64) + params["output_bias"].astype(np.float64)
    logits -= logits.max(axis=1, keepdims=True)
    e = np.exp(logits)
    return e / e.sum(axis=1, keepdims=True)


def main(argv):
    if len(argv) == 1 or {"-h", "--help"} & set(argv[1:]):
        print(__doc__, end="")
        return 0
    if len(argv) not in (4, 7) or (len(argv) == 7 and argv[4] != "--member"):
        sys.stderr.write(__doc__)
        return 2
    model_dir, features_path, ensemble_path = argv[1:4]
    raw = np.fromfile(features_path, dtype="<f4")
    if raw.size % FEATURES:
        sys.stderr.write(f"{features_path}: {raw.size} values is not a whole number of {FEATURES}-value rows\n")
        return 1
    features = raw.reshape(-1, FEATURES)
    member_k, member_path = (int(argv[5]), argv[6]) if len(argv) == 7 else (-1, None)
    total = np.zeros((features.shape[0], 3))
    for k in range(MEMBERS):
        with np.load(os.path.join(model_dir, f"downbeat_member_{k}.npz"), allow_pickle=False) as params:
            out = member_output(params, features)
        total += out
        if k == member_k:
            out.astype("<f4").tofile(member_path)
    (total / MEMBERS).astype("<f4").tofile(ensemble_path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
