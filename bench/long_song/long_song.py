#!/usr/bin/python3
"""Wall time and peak memory of whole headless runs on long songs, with and without a
project file (-d), whose audio is encoded beside the analysis.

The songs are generated piano pieces (tools/notenet/midi_gen.py) rendered in stereo with
fluidsynth and encoded as Ogg Vorbis, as a user's recording would come; they are made once
into the work folder. Each run is one partivox process with a home folder of its own; its
peak resident memory is the kernel's figure for that process.

Several thread counts give the peaks of every pair of length and thread count, the figures the
memory estimate before a run (engine/audio/JobMemory.cpp) is fitted to.

Usage: long_song.py [--partivox build/bin/partivox] [--minutes 10 14] [--threads 8 [15 ...]]
                    [--work /tmp/partivox_long_song] [--repeat 1]
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools", "notenet"))
SOUND_FONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"


def make_song(minutes, work):
    ogg = os.path.join(work, f"song_{minutes:g}min.ogg")
    if os.path.exists(ogg):
        return ogg
    import midi_gen
    piece = midi_gen.generate_piece(4_000_000 + int(minutes), duration=minutes * 60 - 2)
    mid, wav = ogg[:-4] + ".mid", ogg[:-4] + ".wav"
    midi_gen.write_midi(piece, mid)
    subprocess.run(["fluidsynth", "-ni", "-q", "-g", "0.8", "-r", "44100", "-F", wav, SOUND_FONT, mid],
                   check=True)
    subprocess.run(["oggenc", "-Q", "-q", "5", "-o", ogg, wav], check=True)
    os.remove(wav)
    return ogg


def run(partivox, song, threads, with_project):
    with tempfile.TemporaryDirectory() as scratch:
        home = os.path.join(scratch, "home")
        os.makedirs(home)
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_DATA_HOME=os.path.join(home, ".local", "share"), QT_QPA_PLATFORM="offscreen")
        args = [partivox, "-a", "-z", str(threads), "-x", os.path.join(scratch, "out.xml"),
                "-m", os.path.join(scratch, "out.mid")]
        if with_project:
            args += ["-d", os.path.join(scratch, "out.pvxd")]
        args.append(song)
        start = time.monotonic()
        log = os.path.join(scratch, "log.txt")
        with open(log, "w") as out:
            process = subprocess.Popen(args, env=env, stdout=out, stderr=subprocess.STDOUT)
            _, status, usage = os.wait4(process.pid, 0)
        wall = time.monotonic() - start
        if status != 0 or (with_project and not os.path.exists(os.path.join(scratch, "out.pvxd"))):
            raise SystemExit(f"partivox failed on {song} (status {status}):\n" + open(log).read()[-2000:])
        return wall, usage.ru_maxrss / 1024.0  # MiB


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--partivox", default=os.path.join(ROOT, "build", "bin", "partivox"))
    ap.add_argument("--minutes", type=float, nargs="+", default=[10, 14])
    ap.add_argument("--threads", type=int, nargs="+", default=[8])
    ap.add_argument("--work", default=os.path.join(tempfile.gettempdir(), "partivox_long_song"))
    ap.add_argument("--repeat", type=int, default=1, help="runs of each kind; the fastest counts")
    args = ap.parse_args()
    os.makedirs(args.work, exist_ok=True)
    print(f"{'song':>8} {'threads':>7} {'outputs':>12} {'wall s':>8} {'peak MiB':>8}")
    for minutes in args.minutes:
        song = make_song(minutes, args.work)
        for threads in args.threads:
            walls = {}
            for with_project in (False, True):
                results = [run(args.partivox, song, threads, with_project) for _ in range(args.repeat)]
                wall = min(r[0] for r in results)
                peak = max(r[1] for r in results)
                walls[with_project] = wall
                label = "xml mid pvxd" if with_project else "xml mid"
                print(f"{minutes:>6g} m {threads:>7} {label:>12} {wall:8.1f} {peak:8.0f}", flush=True)
            print(f"{'':>16} -d adds {100.0 * (walls[True] / walls[False] - 1.0):+.1f} %", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
