"""Compare mode's sources of real writers' forms: the commands of the writers' list (one
"name<TAB>command" line each, printed by shared/writers/forms.py beside the checkout), where S
stands for a 20 s source WAV and O for the output, and what recorders, cameras and pipes make
of such files besides: TS and M2TS captures started and stopped on a packet boundary, a
camera's recording split into files at a size, files written to a pipe, raw MP3 saved under
a browser's or another format's name."""
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_LIST = os.path.normpath(os.path.join(HERE, "..", "..", "..", "shared", "writers",
                                             "forms.py"))
SECONDS = "20"
# The Speex lines read the source at these rates beside it, as S_8k.wav and so on.
SPEEX_RATES = {"_8k.wav": ["-r", "8000", "-c", "1"], "_16k.wav": ["-r", "16000", "-c", "1"],
               "_16ks.wav": ["-r", "16000", "-c", "2"], "_32k.wav": ["-r", "32000", "-c", "1"]}
SOURCE_TOKEN = re.compile(r"(?<![\w/.$-])S(?=[\s_]|$)")
OUTPUT_TOKEN = re.compile(r"(?<=[\s=])O(?=\s|$)")
SAFE_PATH = re.compile(r"^[\w/.+-]+$")

FF = "ffmpeg -nostdin -v error -y"
VIDEO = "-f lavfi -i testsrc=size=320x240:rate=25 -i S -shortest -map 0:v -map 1:a"
GST = "gst-launch-1.0 -q filesrc location=S ! wavparse ! audioconvert ! audioresample"
# Forms the list leaves to its reader: writes to a pipe, which cannot seek back to fill in
# sizes; LATM in M2TS and beside video; streamable WebM of Opus; raw streams and MP3s.
EXTRA = [
    ("pipe-pcm.avi", FF + " -i S -c:a pcm_s16le -f avi - > O"),
    ("pipe-u8.avi", FF + " -i S -c:a pcm_u8 -f avi - > O"),
    ("pipe-mjpeg-pcm.avi", FF + " " + VIDEO + " -c:v mjpeg -c:a pcm_s16le -f avi - > O"),
    ("pipe-cat-pcm.avi", FF + " -i S -c:a pcm_s16le -f avi - | cat > O"),
    ("pipe-mp3.avi", FF + " -i S -c:a libmp3lame -f avi - > O"),
    ("pipe.w64", FF + " -i S -f w64 - > O"),
    ("pipe-f32.w64", FF + " -i S -c:a pcm_f32le -f w64 - > O"),
    ("pipe.wav", FF + " -i S -f wav - > O"),
    ("pipe-s24.wav", FF + " -i S -c:a pcm_s24le -f wav - > O"),
    ("pipe-ulaw.au", FF + " -i S -c:a pcm_mulaw -f au - > O"),
    ("m2ts-aac-latm.m2ts", FF + " -i S -c:a aac -b:a 128k -mpegts_flags latm "
                                "-mpegts_m2ts_mode 1 -f mpegts O"),
    ("ts-h264-aac-latm.ts", FF + " " + VIDEO + " -c:v libx264 -preset ultrafast -c:a aac "
                                               "-mpegts_flags latm -f mpegts O"),
    ("gwebm-opus-stream.webm", GST + " ! opusenc ! webmmux streamable=true ! "
                                     "filesink location=O"),
    ("raw.eac3", FF + " -i S -c:a eac3 -f eac3 O"),
    ("raw.ac3", FF + " -i S -c:a ac3 -f ac3 O"),
    ("raw-adts.aac", FF + " -i S -c:a aac -b:a 128k -f adts O"),
    ("raw.mp2", FF + " -i S -c:a mp2 -f mp2 O"),
    ("lame-v2.mp3", "lame --quiet -V 2 S O"),
    ("lame-cbr128.mp3", "lame --quiet -b 128 S O"),
    ("lame-no-count.mp3", "lame --quiet -b 128 -t S O"),
    ("ff-no-count.mp3", FF + " -i S -c:a libmp3lame -b:a 128k -write_xing 0 O"),
]
# A recorder's capture: whole packets from where it was started to where it was stopped.
CAPTURED = ["ts-ac3.ts", "ts-mpeg2-mp2.ts", "ts-mpeg2-ac3-muxrate.ts", "ts-aac-latm.ts",
            "gts-aac.ts", "gts-h264-aac.ts", "m2ts-h264-aac.m2ts", "gm2ts-aac.m2ts"]
# A camera's recording split into files at a size, each part ending on a packet boundary.
SPLIT = ["m2ts-h264-ac3.m2ts", "m2ts-ac3.m2ts", "gm2ts-ac3.m2ts", "ts-h264-aac.ts"]
SPLIT_AT = (37, 61)  # percent of the file
# Raw MP3 under the names browsers give unfinished downloads, another format's, and none.
RENAMED = ["lame-v2.mp3", "lame-cbr128.mp3", "lame-no-count.mp3"]
NAMES = [".mp3.part", ".mp3.crdownload", ".wav", ""]

FAMILIES = {".mp4": "m4a", ".m4a": "m4a", ".mov": "m4a", ".mka": "matroska",
            ".webm": "matroska", ".ts": "ts", ".m2ts": "ts"}


def read_list(path):
    """(name, command) of every line the list prints; the list is the project's own file,
    run as a program of its own."""
    done = subprocess.run([sys.executable, path], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          check=True, text=True)
    forms = []
    for line in done.stdout.splitlines():
        if "\t" in line:
            name, command = line.split("\t", 1)
            forms.append((name, command))
    return forms


def make_source(folder):
    """The 20 s source WAV (44.1 kHz stereo, 16-bit) from the demo recording, and the Speex
    lines' rates beside it."""
    demo = os.path.join(folder, "demo")
    subprocess.run(["bash", os.path.join(HERE, "..", "demo", "make_demo.sh"), demo], check=True,
                   stdout=subprocess.DEVNULL)
    source = os.path.join(folder, "song.wav")
    # The demo piece is shorter than the source: it plays twice.
    subprocess.run(["sox", "-V1", os.path.join(demo, "demo.wav"), os.path.join(demo, "demo.wav"),
                    "-r", "44100", "-c", "2", "-b", "16", source, "trim", "0", SECONDS],
                   check=True)
    for suffix, rate in SPEEX_RATES.items():
        subprocess.run(["sox", "-V1", source] + rate + [source + suffix], check=True)
    return source


def filled(command, source, out):
    """The command with its source and output put in; both are paths of ours, quoted, so no
    name can change what the command does."""
    for path in (source, out):
        if not SAFE_PATH.match(path):
            raise ValueError("unexpected path %r" % path)
    command = SOURCE_TOKEN.sub(lambda _: shlex.quote(source), command)
    return OUTPUT_TOKEN.sub(lambda _: shlex.quote(out), command)


def run_form(name, command, source, folder, env, timeout):
    """(the form's file, None) or (None, why its writer failed). The writers run in a session
    of their own, ended whole at the time limit, their temporary folders in the form's."""
    own = os.path.join(folder, re.sub(r"[^\w.-]", "_", name) + ".d")
    os.makedirs(os.path.join(own, "tmp"))
    out = os.path.join(own, name)
    proc = subprocess.Popen(["bash", "-c", filled(command, source, out)], cwd=own,
                            env=dict(env, TMPDIR=os.path.join(own, "tmp")),
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, start_new_session=True)
    try:
        _, err = proc.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.communicate()
        return None, "its writer took longer than %.0f s" % timeout
    shutil.rmtree(os.path.join(own, "tmp"), ignore_errors=True)
    if proc.returncode != 0 or not os.path.exists(out) or not os.path.getsize(out):
        said = err.decode("utf-8", "replace").strip().splitlines()
        return None, "its writer failed, exit %d%s" % (
            proc.returncode, ": " + said[-1][:160] if said else "")
    return out, None


def packet_size(data):
    """188 for TS, 192 for M2TS (a 4-byte time before each packet), None for neither."""
    for size, sync in ((188, 0), (192, 4)):
        if len(data) > 2 * size + sync and data[sync] == data[sync + size] == 0x47:
            return size
    return None


def captured(data):
    """Whole packets from a fifth into the file to a twelfth before its end."""
    size = packet_size(data)
    if not size:
        return None
    count = len(data) // size
    return data[count // 5 * size:(count - count // 12) * size]


def split_parts(data):
    """The parts of a recording split at SPLIT_AT percent of its size, each on a packet
    boundary."""
    size = packet_size(data)
    if not size:
        return []
    cuts = [0] + [len(data) * p // 100 // size * size for p in SPLIT_AT] + [len(data)]
    return [data[a:b] for a, b in zip(cuts, cuts[1:])]


def family_of(name):
    """The family whose tails a form's file gets (a free box, a Void element); the others
    share the rest."""
    extension = os.path.splitext(name)[1].lower()
    return FAMILIES.get(extension, extension.lstrip("."))


def derived(made, folder):
    """(name, path) of the captures, split parts and renamed MP3s made from the forms'
    files."""
    files = []

    def write(name, data, file_name=None):
        path = os.path.join(folder, "derived", name, file_name or name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        files.append((name, path))
    for name in CAPTURED:
        if made.get(name):
            data = captured(open(made[name], "rb").read())
            if data:
                write("capture-" + name, data)
    for name in SPLIT:
        if made.get(name):
            stem, extension = os.path.splitext(name)
            for k, part in enumerate(split_parts(open(made[name], "rb").read())):
                write("%s-part%d%s" % (stem, k + 1, extension), part)
    for name in RENAMED:
        if made.get(name):
            data = open(made[name], "rb").read()
            for suffix in NAMES:
                write("%s as song%s" % (os.path.splitext(name)[0], suffix), data,
                      "song" + suffix)
    return files


def make_all(folder, list_path, env, timeout, pool, wanted=()):
    """(name, path) of every form's file (of those wanted, where any are named) and those made
    from them, and the forms left out with why."""
    source = make_source(folder)
    forms = [f for f in read_list(list_path) + EXTRA if not wanted or f[0] in wanted]
    ran = list(pool.map(lambda form: run_form(form[0], form[1], source, folder, env, timeout),
                        forms))
    made = {name: path for (name, _), (path, _) in zip(forms, ran)}
    left_out = ["%s (%s)" % (name, why) for (name, _), (_, why) in zip(forms, ran) if why]
    files = [(name, path) for name, path in made.items() if path]
    files += derived(made, folder)
    return files, left_out


def writers_env(work):
    """What the writers run with: the same tools as the programs, a home of their own (where
    GStreamer keeps its registry, made once)."""
    home = os.path.join(work, "writers-home")
    os.makedirs(home, exist_ok=True)
    env = {"HOME": home, "PATH": "/usr/bin:/bin", "LANG": "C.UTF-8",
           "GST_REGISTRY": os.path.join(home, "gst-registry.bin")}
    subprocess.run(["gst-inspect-1.0"], env=env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return env

