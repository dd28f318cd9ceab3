#!/usr/bin/python3
"""Wall time and peak memory of whole headless runs on long songs, with and without a
project file (-d), whose audio is encoded beside the analysis.

The songs are generated piano pieces (tools/notenet/midi_gen.py) rendered in stereo with
fluidsynth and encoded as Ogg Vorbis (or FLAC), as a user's recording would come, or given as
the MIDI file itself, which the program renders; they are made once into the work folder.
Each run is one partivox process with a home folder of its own; its peak resident memory is
the kernel's figure for that process. Runs of one to three hours take 10 to 13 GiB: they run
one at a time, niced, under an address-space limit (--limit-gb), so that a shared machine
keeps room.

Several thread counts give the peaks of every pair of length and thread count, the figures the
memory estimate before a run (engine/audio/JobMemory.cpp) is fitted to.

Usage: long_song.py [--partivox build/bin/partivox] [--minutes 10 14] [--threads 8 [15 ...]]
                    [--input ogg|flac|midi] [--no-project] [--limit-gb 18]
                    [--work /tmp/partivox_long_song] [--repeat 1]
"""
import argparse
import os
import resource
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools", "notenet"))
SOUND_FONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"


def make_song(minutes, work, kind):
    base = os.path.join(work, f"song_{minutes:g}min")
    song = base + {"ogg": ".ogg", "flac": ".flac", "midi": ".mid"}[kind]
    if os.path.exists(song):
        return song
    import midi_gen
    mid, wav = base + ".mid", base + ".wav"
    if not os.path.exists(mid):
        piece = midi_gen.generate_piece(4_000_000 + int(minutes), duration=minutes * 60 - 2)
        midi_gen.write_midi(piece, mid)
    if kind == "midi":
        return mid
    subprocess.run(["fluidsynth", "-ni", "-q", "-g", "0.8", "-r", "44100", "-F", wav, SOUND_FONT, mid],
                   check=True)
    if kind == "flac":
        subprocess.run(["flac", "-s", "-f", "-o", song, wav], check=True)
    else:
        subprocess.run(["oggenc", "-Q", "-q", "5", "-o", song, wav], check=True)
    os.remove(wav)
    return song


def run(partivox, song, threads, with_project, limit_gb):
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
            def guard():
                os.nice(10)
                limit = int(limit_gb * 1024 ** 3)
                resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
            process = subprocess.Popen(args, env=env, stdout=out, stderr=subprocess.STDOUT,
                                       preexec_fn=guard)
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
    ap.add_argument("--input", choices=["ogg", "flac", "midi"], default="ogg")
    ap.add_argument("--no-project", action="store_true", help="only the runs without -d")
    ap.add_argument("--limit-gb", type=float, default=18.0, help="address space of each run")
    args = ap.parse_args()
    os.makedirs(args.work, exist_ok=True)
    print(f"{'song':>8} {'threads':>7} {'outputs':>12} {'wall s':>8} {'peak MiB':>8}")
    for minutes in args.minutes:
        song = make_song(minutes, args.work, args.input)
        for threads in args.threads:
            walls = {}
            for with_project in (False,) if args.no_project else (False, True):
                results = [run(args.partivox, song, threads, with_project, args.limit_gb)
                           for _ in range(args.repeat)]
                wall = min(r[0] for r in results)
                peak = max(r[1] for r in results)
                walls[with_project] = wall
                label = "xml mid pvxd" if with_project else "xml mid"
                print(f"{minutes:>6g} m {threads:>7} {label:>12} {wall:8.1f} {peak:8.0f}", flush=True)
            if True in walls:
                print(f"{'':>16} -d adds {100.0 * (walls[True] / walls[False] - 1.0):+.1f} %", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
