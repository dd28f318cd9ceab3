"""Generates the training or validation corpus: pieces, their labels and their renders.

Layout under --out (default $NOTENET_DATA/corpus, paths.py):
  <split>/p<seed>.npz                      labels of one piece (midi_gen.piece_arrays)
  <split>/p<seed>_r<k>_<instrument>.wav    render k of that piece, 44100 Hz mono 16 bit

Training pieces use seeds 0, 1, 2, ...; validation pieces VALIDATION_SEED_BASE + 0, 1,
...; pieces of another style (--style) add that style's seed offset. Every render draws
its instrument settings and augmentation from its own seed, so validation renders are
never renders of training. The split "heldout" renders validation pieces with the
held-out piano only (render.is_held_out), which no training render ever uses. Reruns
skip finished files, so an interrupted run resumes where it stopped.
"""

import argparse
import multiprocessing
import os
import sys
import time

import numpy as np

from midi_gen import STYLES, STYLE_SEED_OFFSET, VALIDATION_SEED_BASE, generate_piece, piece_arrays
import paths
import render

SAMPLER = None


def init_worker(cache):
    global SAMPLER
    from sampler import Sampler
    SAMPLER = Sampler(cache)
    os.nice(0)


def instruments(split, rng, renders, gm_bank, additive=False):
    if split == "heldout":
        return [render.HELD_OUT_PREFIX + "0"] * renders
    if additive:
        return [render.ADDITIVE] * renders
    if gm_bank:
        return render.pick_gm_bank(rng, renders)
    return render.pick_instruments(rng, renders)


def make_piece(job):
    folder, split, seed, renders, timbre_chain, low_cut, note_partials, gm_bank, additive = job
    piece = generate_piece(seed)
    labels = os.path.join(folder, f"p{seed}.npz")
    if not os.path.exists(labels):
        tmp = labels + ".tmp.npz"
        np.savez(tmp, **piece_arrays(piece))
        os.replace(tmp, labels)
    rng = np.random.default_rng([seed, 7])
    seconds = 0.0
    for k, instrument in enumerate(instruments(split, rng, renders, gm_bank, additive)):
        wav = os.path.join(folder, f"p{seed}_r{k}_{instrument}.wav")
        if os.path.exists(wav):
            continue
        x = render.render(piece, instrument, [seed, k, 11], SAMPLER, timbre_chain, low_cut,
                          note_partials)
        tmp = wav + ".tmp"
        render.write_wav16(tmp, x)
        os.replace(tmp, wav)
        seconds += len(x) / render.RATE
    return seconds


def main():
    ap = argparse.ArgumentParser(description="Generate pieces, labels and renders.")
    ap.add_argument("--split", choices=["train", "val", "heldout"], required=True)
    ap.add_argument("--style", choices=STYLES, default="mixed",
                    help="kind of pieces (midi_gen.STYLES), each with its own seeds")
    ap.add_argument("--timbre", action="store_true",
                    help="add the wider timbre chain of timbre.py (training material)")
    ap.add_argument("--low-cut", action="store_true",
                    help="end the timbre chain with timbre.low_cut's high-pass (training material)")
    ap.add_argument("--note-partials", action="store_true",
                    help="add timbre.note_partials' loud short partials (training material)")
    ap.add_argument("--gm-bank", action="store_true",
                    help="render with the second General MIDI bank's pianos (training material)")
    ap.add_argument("--additive", action="store_true",
                    help="render with additive_piano.py, a new instrument each render "
                         "(training material)")
    ap.add_argument("--pieces", type=int, required=True, help="number of pieces")
    ap.add_argument("--first", type=int, default=0, help="index of the first piece")
    ap.add_argument("--renders", type=int, default=2, help="renders per piece")
    ap.add_argument("--out", default=paths.CORPUS)
    ap.add_argument("--samples", default=paths.SAMPLES,
                    help="decoded sample cache (sampler.build_cache)")
    ap.add_argument("--jobs", type=int, default=3)
    # A command line of nothing asks for the usage.
    args = ap.parse_args(sys.argv[1:] or ["--help"])
    if args.first + args.pieces > 300_000:
        ap.error("at most 300,000 pieces per style: the next style's seeds begin there")
    if args.gm_bank and args.split != "train":
        ap.error("--gm-bank makes training material: the validation sources stay as they are")
    if args.additive and args.split != "train":
        ap.error("--additive makes training material: the validation sources stay as they are")
    if args.additive and args.gm_bank:
        ap.error("--additive and --gm-bank are two different sources")

    folder = os.path.join(args.out, args.split)
    os.makedirs(folder, exist_ok=True)
    base = (0 if args.split == "train" else VALIDATION_SEED_BASE) + STYLE_SEED_OFFSET[args.style]
    jobs = [(folder, args.split, base + i, args.renders, args.timbre, args.low_cut,
             args.note_partials, args.gm_bank, args.additive)
            for i in range(args.first, args.first + args.pieces)]
    start = time.time()
    total = 0.0
    with multiprocessing.Pool(args.jobs, initializer=init_worker, initargs=(args.samples,)) as pool:
        for done, seconds in enumerate(pool.imap_unordered(make_piece, jobs), 1):
            total += seconds
            if done % 10 == 0 or done == len(jobs):
                print(f"{args.split}: {done}/{len(jobs)} pieces, {total / 3600:.2f} h of new audio, "
                      f"{time.time() - start:.0f} s", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
