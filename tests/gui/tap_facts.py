"""What the tapping gui test reads from project facts and the checks its runs make."""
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


def tapped(new, offsets):
    """The tapped downbeats and their offsets from the song's places, as the verdicts print them."""
    return ("tapped downbeats at " + " ".join(f"{n:.3f}" for n in new) + " s, "
            + " ".join(f"{o * 1000:+.0f}" for o in offsets) + " ms")


def run_from_measure(before_path, after_path, measure, taps, what_measure, what_taps):
    """Refuses unless the beats up to `measure` (`what_measure` tells which it is) are as they
    were and one downbeat after it lies at each tap; returns how many beats were kept, the
    tapped downbeats, their offsets and how many later beats were compared."""
    kept = [t for t in facts(before_path, "beats") if t <= measure + 0.001]
    now = facts(after_path, "beats")[: len(kept)]
    if len(now) != len(kept) or max(abs(a - b) for a, b in zip(now, kept)) > 0.0001:
        refuse(f"the beats up to {what_measure} changed: {kept} became {now}")
    new = [t for t in facts(after_path, "downbeats") if t > measure + 0.1 and t < taps[-1] + 1.0]
    if len(new) != len(taps):
        refuse(f"{len(new)} downbeats after {measure:.3f} s up to the last tap, not {len(taps)}: {new}, the taps were at {taps}")
    off = tap_offsets(new, taps, what_taps)
    return len(kept), new, off, later_beats_kept(before_path, after_path, new[-1])


def measure_closed_by(before_path, tap):
    """The downbeat of the measure a run's first tap closes when the song played from
    elsewhere: the measure under the tap, or the one before for a tap within the first beat of
    a measure."""
    beats, downbeats = facts(before_path, "beats"), facts(before_path, "downbeats")
    measure = max(t for t in downbeats if t <= tap)
    if measure > downbeats[0] and tap < min(t for t in beats if t > measure):
        measure = max(t for t in downbeats if t < measure)
    return measure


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
