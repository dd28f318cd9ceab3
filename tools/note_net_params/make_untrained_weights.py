#!/usr/bin/python3
"""Writes UNTRAINED note-network weights: random values with a fixed seed.

They stand in until the trained export arrives, so that the network runs end to end with
the right shapes. Notes found with them mean nothing. The file has the trained export's
format: one float32 array per parameter, named as in note_net_arrays.py.

Usage: make_untrained_weights.py OUT.npz
"""
import sys

import numpy as np

from note_net_arrays import expected_arrays

SEED = 20240613


def main():
    if len(sys.argv) == 1 or {"-h", "--help"} & set(sys.argv[1:]):
        print(__doc__, end="")
        return
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    rng = np.random.default_rng(SEED)
    arrays = {}
    for name, shape in expected_arrays():
        role = name.split("_", 3)[3]
        if role == "kernel":
            fan_in = shape[1] * shape[2] * shape[3]
            values = rng.normal(0.0, np.sqrt(2.0 / fan_in), shape)
        elif role in ("ln_gain", "gamma"):
            values = 1.0 + rng.normal(0.0, 0.05, shape)
        elif role == "var":
            values = 1.0 + rng.uniform(0.0, 0.2, shape)
        elif name == "note_net_g13_bias":
            # A strongly negative output bias keeps untrained sigmoid outputs near 0, so the
            # untrained network reports few notes instead of notes everywhere.
            values = np.full(shape, -6.0)
        else:
            values = rng.normal(0.0, 0.05, shape)
        arrays[name] = values.astype(np.float32)
    np.savez(sys.argv[1], **arrays)


if __name__ == "__main__":
    main()
