"""Trains the note network on the rendered corpus; resumes from its last checkpoint.

Every step draws a batch of random chunks (zero-padded at the song edges as inference
pads them). Loss: binary cross-entropy on channel 0 (onsets) with positives weighted
by --pos-weight (and soft onsets, velocity below --soft-velocity, by a further
--soft-weight; onsets of a key struck again within --repeat-seconds of its last strike by
a further --repeat-weight), the masked neighbour columns left out (targets.py), plus
--aux-weight times the cross-entropy of channel 1 against "key sounding". Columns within
--margin of a chunk's ends lack the context that inference gives them and are not scored.

A checkpoint (last.pt) is written every 100 steps. Every --val-every steps the whole
detection (detect.py) runs on validation renders and prints note-onset precision, recall
and F1 at the note threshold and the threshold where F1 peaks; the checkpoint with the
best F1 is kept as best.pt.

The learning rate follows a cosine from --lr down to 1e-5 between --schedule-from
(default 0) and --steps; a warm restart from a checkpoint at step S with
--schedule-from S starts at --lr. --watch SPLIT also prints the figures on the first
--val-renders renders of SPLIT (e.g. the held-out piano) at every validation; they
never choose best.pt.

Usage: train.py --run $NOTENET_DATA/runs/NAME [--steps 6000] [--threads 4] [--finish]
                [--schedule-from S] [--watch heldout]
"""

import argparse
import os
import sys
import time

# The machine is shared: waiting threads sleep instead of spinning on busy cores.
os.environ.setdefault("OMP_WAIT_POLICY", "PASSIVE")

import numpy as np  # noqa: E402
import torch  # noqa: E402
import torch.nn.functional as F  # noqa: E402

import data  # noqa: E402
import detect  # noqa: E402
import paths  # noqa: E402
from model import NoteNet  # noqa: E402

THRESHOLDS = [0.2, 0.3, 0.4, 0.45, 0.5, 0.55, 0.6, 0.7]


def loss_fn(logits, y, pos_weight, aux_weight, margin, soft_weight=1.0, soft_velocity=0,
            repeat_weight=1.0, repeat_seconds=0.0):
    cols = logits.shape[-1]
    sl = slice(margin, cols - margin)
    z0, z1 = logits[:, 0, :, sl], logits[:, 1, :, sl]
    onset, mask, sounding, velocity = y[:, 0, :, sl], y[:, 1, :, sl], y[:, 2, :, sl], y[:, 3, :, sl]
    soft = onset * (velocity < soft_velocity).float()
    weight = mask * (1 + (pos_weight - 1) * onset) * (1 + (soft_weight - 1) * soft)
    if y.shape[1] > 4 and repeat_weight != 1.0:
        repeat = onset * (y[:, 4, :, sl] < repeat_seconds * 100).float()
        weight = weight * (1 + (repeat_weight - 1) * repeat)
    l0 = (F.binary_cross_entropy_with_logits(z0, onset, reduction="none") * weight).sum() / mask.sum()
    l1 = F.binary_cross_entropy_with_logits(z1, sounding)
    return l0 + aux_weight * l1, l0.item(), l1.item()


def learning_rate(peak, step, steps, schedule_from=0):
    """Cosine from peak at schedule_from to 1e-5 at steps."""
    span = max(1, steps - schedule_from)
    x = min(1.0, max(0.0, (step - schedule_from) / span))
    return peak * 0.5 * (1 + np.cos(np.pi * x)) + 1e-5


def validate(model, renders):
    model.eval()
    tallies = {t: [0, 0, 0] for t in THRESHOLDS}
    for r in renders:
        spec = np.asarray(r.spec)
        notes = detect.merge(detect.detections(detect.network_output(model, spec), r.frames))
        for t in THRESHOLDS:
            tp, est, ref = detect.counts(notes, r.labels, t)
            tallies[t][0] += tp
            tallies[t][1] += est
            tallies[t][2] += ref
    model.train()
    return {t: detect.pooled(*v) for t, v in tallies.items()}


def save(path, state):
    torch.save(state, path + ".tmp")
    os.replace(path + ".tmp", path)


def recalibrate_batch_norm(model, sampler, batches, batch_size):
    """Running statistics of every batch normalisation as the plain average over chunks
    of the inference length, instead of the exponential average of training."""
    for m in model.modules():
        if isinstance(m, torch.nn.BatchNorm2d):
            m.reset_running_stats()
            m.momentum = None
    model.train()
    with torch.no_grad():
        for _ in range(batches):
            x, _ = sampler.batch(batch_size)
            model.logits(torch.from_numpy(x))
    for m in model.modules():
        if isinstance(m, torch.nn.BatchNorm2d):
            m.momentum = 0.1


def print_scores(name, step, scores):
    f_best_t = max(scores, key=lambda t: scores[t][2])
    p, r, f = scores[0.5]
    print(f"{name} at step {step}: P {p:.4f} R {r:.4f} F1 {f:.4f} at 0.5; best F1 "
          f"{scores[f_best_t][2]:.4f} at {f_best_t}; "
          + " ".join(f"{t}:{scores[t][2]:.3f}" for t in THRESHOLDS), flush=True)


def evaluate_and_save(model, opt, sampler, val_subset, step, best, args, final, watched=()):
    """Validation figures, best.pt when F1 at 0.5 improved, and last.pt. The final
    evaluation first recalibrates the batch normalisations."""
    if final:
        recalibrate_batch_norm(model, sampler, 100, args.batch)
    scores = validate(model, val_subset)
    f = scores[0.5][2]
    print_scores("validation", step, scores)
    if watched:
        print_scores(f"watched {args.watch}", step, validate(model, watched))
    state = {"model": model.state_dict(), "optimizer": opt.state_dict(), "step": step,
             "best_f1": max(best, f), "args": vars(args), "scores": scores}
    if f > best:
        best = f
        save(os.path.join(args.run, "best.pt"), state)
    save(os.path.join(args.run, "last.pt"), state)
    return best


def main():
    ap = argparse.ArgumentParser(description="Train the note network.")
    ap.add_argument("--run", required=True, help="folder for checkpoints and the log")
    ap.add_argument("--corpus", default=paths.CORPUS)
    ap.add_argument("--steps", type=int, default=6000)
    ap.add_argument("--batch", type=int, default=4)
    ap.add_argument("--length", type=int, default=720, help="chunk frames, a multiple of 4")
    ap.add_argument("--lr", type=float, default=1e-3)
    ap.add_argument("--schedule-from", type=int, default=0,
                    help="step where the cosine schedule begins (a warm restart)")
    ap.add_argument("--watch", help="another split whose figures are printed at every validation")
    ap.add_argument("--pos-weight", type=float, default=2.0)
    ap.add_argument("--aux-weight", type=float, default=0.3)
    ap.add_argument("--soft-weight", type=float, default=1.0,
                    help="extra weight of onsets softer than --soft-velocity")
    ap.add_argument("--soft-velocity", type=int, default=0)
    ap.add_argument("--repeat-weight", type=float, default=1.0,
                    help="extra weight of onsets of a key struck again within --repeat-seconds")
    ap.add_argument("--repeat-seconds", type=float, default=0.0)
    ap.add_argument("--margin", type=int, default=12, help="unscored columns at each end")
    ap.add_argument("--threads", type=int, default=4)
    ap.add_argument("--bf16", action="store_true",
                    help="train with bfloat16 convolutions (about 3 times faster on processors "
                         "with AMX); master weights, loss and validation stay in float32")
    ap.add_argument("--val-every", type=int, default=1000)
    ap.add_argument("--val-renders", type=int, default=45)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--finish", action="store_true",
                    help="no more steps: recalibrate and validate the last checkpoint as at the "
                         "end of the schedule (for a run that has to stop early)")
    # A command line of nothing asks for the usage.
    args = ap.parse_args(sys.argv[1:] or ["--help"])

    torch.set_num_threads(args.threads)
    torch.manual_seed(args.seed)
    os.makedirs(args.run, exist_ok=True)
    train = data.load_split(args.corpus, "train")
    val = data.load_split(args.corpus, "val")
    if not train or not val:
        print("no spectrograms in the corpus: run corpus.py and spectro.py first", file=sys.stderr)
        return 1
    # A fixed subset steers training: the renders of the first validation pieces (each
    # piece has a sampler render and fluidsynth renders).
    val_subset = val[:args.val_renders]
    watched = data.load_split(args.corpus, args.watch)[:args.val_renders] if args.watch else []
    hours = sum(r.frames for r in train) / 360000
    print(f"train: {len(train)} renders, {hours:.1f} h; validation subset: {len(val_subset)} renders",
          flush=True)

    model = NoteNet()
    opt = torch.optim.Adam(model.parameters(), lr=args.lr)
    step, best = 0, -1.0
    ckpt = os.path.join(args.run, "last.pt")
    if os.path.exists(ckpt):
        state = torch.load(ckpt)
        model.load_state_dict(state["model"])
        opt.load_state_dict(state["optimizer"])
        step, best = state["step"], state["best_f1"]
        print(f"resumed at step {step}, best F1 {best:.4f}", flush=True)
    sampler = data.ChunkSampler(train, args.length, seed=args.seed * 1_000_003 + step)
    model.train()
    last_print = time.time()
    running = []
    while step < args.steps and not args.finish:
        lr = learning_rate(args.lr, step, args.steps, args.schedule_from)
        for g in opt.param_groups:
            g["lr"] = lr
        x, y = sampler.batch(args.batch)
        with torch.autocast("cpu", dtype=torch.bfloat16, enabled=args.bf16):
            logits = model.logits(torch.from_numpy(x))
        loss, l0, l1 = loss_fn(logits.float(), torch.from_numpy(y), args.pos_weight, args.aux_weight,
                               args.margin, args.soft_weight, args.soft_velocity,
                               args.repeat_weight, args.repeat_seconds)
        opt.zero_grad()
        loss.backward()
        torch.nn.utils.clip_grad_norm_(model.parameters(), 1.0)
        opt.step()
        step += 1
        running.append((l0, l1))
        if step % 50 == 0:
            now = time.time()
            m = np.mean(running, 0)
            running = []
            print(f"step {step}/{args.steps} onset loss {m[0]:.4f} sounding loss {m[1]:.4f} "
                  f"lr {lr:.2e} {(now - last_print) / 50:.2f} s/step", flush=True)
            last_print = now
        if step % 100 == 0 and step % args.val_every != 0:
            save(ckpt, {"model": model.state_dict(), "optimizer": opt.state_dict(), "step": step,
                        "best_f1": best, "args": vars(args)})
        if step % 100 == 0:
            # The corpus may still be growing (spectrograms computed while training runs).
            known = {r.path for r in train}
            added = [data.Render(p) for p in data.split_paths(args.corpus, "train") if p not in known]
            if added:
                train += added
                sampler = data.ChunkSampler(train, args.length, seed=args.seed * 1_000_003 + step)
                print(f"train: {len(added)} new renders, now {len(train)}, "
                      f"{sum(r.frames for r in train) / 360000:.1f} h", flush=True)
        if step % args.val_every == 0 or step == args.steps:
            best = evaluate_and_save(model, opt, sampler, val_subset, step, best, args,
                                     final=step == args.steps, watched=watched)
            last_print = time.time()
    if args.finish and step < args.steps:
        best = evaluate_and_save(model, opt, sampler, val_subset, step, best, args, final=True,
                                 watched=watched)
    print(f"done: best validation F1 {best:.4f} at threshold 0.5", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
