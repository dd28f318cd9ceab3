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


# A tap lies within this of the song's place at its press; on a loaded machine one tap of a run
# may miss it (a late key or report), never by more than the wider bound.
TAP_BOUND = 0.05
TAP_BOUND_ONCE = 0.15


def tap_offsets(new, places, what):
    """The tapped downbeats' distances from the song's places at the presses; refuses when
    more than one passes TAP_BOUND or any passes TAP_BOUND_ONCE."""
    off = [n - e for n, e in zip(new, places)]
    past = [o for o in off if abs(o) > TAP_BOUND]
    if len(past) > 1 or any(abs(o) > TAP_BOUND_ONCE for o in off):
        refuse(f"the {what} {new} lie {off} s from where the song was at the presses, {places}")
    if past:
        print(f"(one tap {past[0] * 1000:+.0f} ms off, past {TAP_BOUND * 1000:.0f} ms: taken as a loaded machine's)")
    return off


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
