"""Writes the trained network as the .npz of parameter arrays that the parameter-code
generator reads: one array per name note_net_g<n>_<role>, kernels [out][in][kh][kw].

Group 1: bias, kernel, ln_bias, ln_gain. Groups 2 to 13: beta, mean, var, gamma (of the
batch normalisation of the block's input), bias, kernel. Group 14, which the processor
network does not use, holds an identity map of channel 0 in the same form: a batch
normalisation over the two output channels that leaves them unchanged (mean 0.5,
variance 0.25 - 1e-5, gamma 0.5, beta 0.5: scale 1, shift 0) and a 1 x 1 convolution
with kernel [1, 2^-20] and bias 2^-20, tiny non-zero placeholders, so every value is
finite and non-zero.

--note-threshold T moves the onset output so that a validation threshold T becomes 0.5
(adds -logit(T) to channel 0's bias of the last block); the default 0.5 changes nothing.

Usage: export.py CHECKPOINT OUT.npz [--note-threshold T]
"""

import argparse
import math
import sys

import numpy as np
import torch

from model import NoteNet, BN_BLOCKS

TINY = 2.0 ** -20


def arrays(model):
    b = model.blocks
    g1 = b["g1"]
    out = {
        "note_net_g1_bias": g1.conv.bias,
        "note_net_g1_kernel": g1.conv.weight,
        "note_net_g1_ln_bias": g1.norm.bias,
        "note_net_g1_ln_gain": g1.norm.gain,
    }
    for g, *_ in BN_BLOCKS:
        blk = b[f"g{g}"]
        out[f"note_net_g{g}_beta"] = blk.norm.bias
        out[f"note_net_g{g}_mean"] = blk.norm.running_mean
        out[f"note_net_g{g}_var"] = blk.norm.running_var
        out[f"note_net_g{g}_gamma"] = blk.norm.weight
        out[f"note_net_g{g}_bias"] = blk.conv.bias
        out[f"note_net_g{g}_kernel"] = blk.conv.weight
    out = {k: v.detach().cpu().numpy().astype(np.float32) for k, v in out.items()}
    out.update({
        "note_net_g14_beta": np.full(2, 0.5, np.float32),
        "note_net_g14_mean": np.full(2, 0.5, np.float32),
        "note_net_g14_var": np.full(2, 0.25 - 1e-5, np.float32),
        "note_net_g14_gamma": np.full(2, 0.5, np.float32),
        "note_net_g14_bias": np.full(1, TINY, np.float32),
        "note_net_g14_kernel": np.array([1.0, TINY], np.float32).reshape(1, 2, 1, 1),
    })
    return out


def load_arrays(model, npz):
    """The inverse of arrays(): fills a NoteNet from an exported file."""
    b = model.blocks
    with torch.no_grad():
        def put(t, name):
            t.copy_(torch.from_numpy(npz[name]))
        put(b["g1"].conv.bias, "note_net_g1_bias")
        put(b["g1"].conv.weight, "note_net_g1_kernel")
        put(b["g1"].norm.bias, "note_net_g1_ln_bias")
        put(b["g1"].norm.gain, "note_net_g1_ln_gain")
        for g, *_ in BN_BLOCKS:
            blk = b[f"g{g}"]
            put(blk.norm.bias, f"note_net_g{g}_beta")
            put(blk.norm.running_mean, f"note_net_g{g}_mean")
            put(blk.norm.running_var, f"note_net_g{g}_var")
            put(blk.norm.weight, f"note_net_g{g}_gamma")
            put(blk.conv.bias, f"note_net_g{g}_bias")
            put(blk.conv.weight, f"note_net_g{g}_kernel")
    return model


def main():
    ap = argparse.ArgumentParser(description="Export the note network's parameter arrays.")
    ap.add_argument("checkpoint")
    ap.add_argument("out")
    ap.add_argument("--note-threshold", type=float, default=0.5)
    # A command line of nothing asks for the usage.
    args = ap.parse_args(sys.argv[1:] or ["--help"])
    model = NoteNet()
    model.load_state_dict(torch.load(args.checkpoint)["model"])
    out = arrays(model)
    t = args.note_threshold
    if not 0.0 < t < 1.0:
        print("--note-threshold must lie between 0 and 1", file=sys.stderr)
        return 1
    out["note_net_g13_bias"][0] -= math.log(t / (1 - t))
    for name, a in out.items():
        if not np.isfinite(a).all():
            print(f"{name}: non-finite values", file=sys.stderr)
            return 1
    np.savez(args.out, **out)
    print(f"{args.out}: {len(out)} arrays, {sum(a.size for a in out.values())} values")
    return 0


if __name__ == "__main__":
    sys.exit(main())
