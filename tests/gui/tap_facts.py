"""What the tapping gui test reads from project facts and the checks both of its runs make."""
import sys


def facts(path, name):
    """The times on the facts file's line that starts with `name`."""
    for line in open(path):
        if line.split()[:1] == [name]:
            return [float(t) for t in line.split()[1:]]
    return []


def refuse(text):
    print(text)
    sys.exit(1)


def later_beats_kept(before_path, after_path, last_tap):
    """Refuses unless the beats from the song's first downbeat past the tapped span on are
    as they were; returns how many were compared."""
    later = [t for t in facts(before_path, "downbeats") if t > last_tap + 1.25]
    if not later:
        refuse("the song has no downbeat after the tapped span")
    before = [t for t in facts(before_path, "beats") if t >= later[0] - 0.001]
    after = [t for t in facts(after_path, "beats") if t >= later[0] - 0.001][: len(before)]
    if len(after) != len(before) or max(abs(a - b) for a, b in zip(after, before)) > 0.002:
        refuse(f"the beats from {later[0]:.3f} s on changed: {before[:6]} became {after[:6]}")
    return len(before)
