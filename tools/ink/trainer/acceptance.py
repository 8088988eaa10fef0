"""The acceptance of a reading: the networks' probabilities averaged as their geometric mean,
the margins (the natural logarithm of how many times the most probable digit is as probable as
the next, one for each resolution of ink) and the "no digit" ratio, chosen from the folds'
readings; and the report of the readings at them."""

import numpy as np

CLEAR_LETTERS = "AEFHKMNPRWX"  # letters a digit field must clearly decline
RATIOS = (1.0, 2.0, 4.0, 10.0, 30.0, 100.0)
THRESHOLDS = np.float32(0.025) * np.arange(201, dtype=np.float32)  # margins 0 to 5
DECLINE_ALL = 1000.0  # the margins when none keeps the readings within the target


def ensemble(probabilities):
    """The networks' probabilities (a list of arrays of one row an ink) averaged as the model
    does: their logarithms averaged (the geometric mean), then made to sum to 1."""
    logs = sum(np.log(np.maximum(p, np.finfo(np.float64).tiny)) for p in probabilities)
    logs = logs / len(probabilities)
    logs -= logs.max(1, keepdims=True)
    p = np.exp(logs)
    return p / p.sum(1, keepdims=True)


class Readings:
    """What the networks said of some ink (`p`, the model's probabilities): the most probable
    digit, its probability, its lead over the next digit (the natural logarithm of how many times
    it is as probable) and the probability of no digit (all 0 when a rule declined the ink); with
    each ink's label, letter and source."""

    def __init__(self, p, flags, labels, letters, sources, not_digit):
        digits = np.log(np.maximum(np.asarray(p, np.float64)[:, :not_digit], np.finfo(np.float64).tiny))
        n = np.arange(len(p))
        self.nearest = digits.argmax(1)
        top = digits[n, self.nearest]
        rest = digits.copy()
        rest[n, self.nearest] = -np.inf
        ruled = (flags & 1) != 0
        self.digit = np.where(ruled, 0, np.exp(top)).astype(np.float32)
        self.lead = np.where(ruled, 0, top - rest.max(1)).astype(np.float32)
        self.not_digit = np.where(ruled, 0, p[:, not_digit]).astype(np.float32)
        # The ink's resolution, which picks its threshold: 0 tiny, 1 other small, 2 fine.
        self.kind = np.where((flags & 4) != 0, 0, np.where((flags & 2) != 0, 1, 2))
        self.labels = labels
        self.letters = letters
        self.sources = sources

    def subset(self, chosen):
        r = Readings.__new__(Readings)
        for name, value in vars(self).items():
            setattr(r, name, value[chosen])
        return r

    def margins(self, ratio):
        ok = (self.digit > 0) & (self.digit * np.float32(ratio) > self.not_digit)
        return np.where(ok, np.maximum(self.lead, np.float32(1e-6)), np.float32(0))

    def declined(self, accept):
        m = self.margins(accept[0])
        return (m < np.array(accept[1:], np.float32)[self.kind]) | (m == 0)


def choose_thresholds(digits, ratio, wrong_target, per_source):
    """Of the triples (tiny ink, small ink, fine ink) at which the readings of every height are at
    most wrong_target per cent wrong (with per_source, those of every source on its own; else
    their pool), the one that reads the most digits right; and how many that is (-1 when no
    triple keeps within the target, and the margins then decline everything)."""
    n = len(THRESHOLDS)
    good = np.zeros((n, n, n), np.int64)
    within = np.ones_like(good, bool)
    shape = [(-1, 1, 1), (1, -1, 1), (1, 1, -1)]
    for r in digits.values():
        m = r.margins(ratio)
        right = r.nearest == r.labels
        groups = np.unique(r.sources) if per_source else [None]
        for g in groups:
            mine = np.ones(len(m), bool) if g is None else r.sources == g
            counts = []
            for k in range(3):
                kind = mine & (r.kind == k)
                take = (m[kind][None, :] >= THRESHOLDS[:, None]) & (m[kind][None, :] > 0)
                counts.append(((take & right[kind][None, :]).sum(1),
                               (take & ~right[kind][None, :]).sum(1)))
            bad = sum(c[1].reshape(s) for c, s in zip(counts, shape))
            within &= 100.0 * bad <= wrong_target * int(mine.sum())
            good += sum(c[0].reshape(s) for c, s in zip(counts, shape))
    score = np.where(within, good, -1)
    best = int(np.argmax(score))
    tiny, small, fine = np.unravel_index(best, score.shape)
    if score.flat[best] < 0:
        return (ratio, DECLINE_ALL, DECLINE_ALL, DECLINE_ALL), -1
    return (ratio, float(THRESHOLDS[tiny]), float(THRESHOLDS[small]),
            float(THRESHOLDS[fine])), int(score.flat[best])


def choose_acceptance(digits, clear, o, say=print):
    """The ratio and its thresholds: of the ratios whose thresholds also decline at least
    letters_target per cent of the clear letters in every condition, the one that reads the most
    digits right."""
    say("ratio: thresholds (tiny, small, fine), digits right, fewest clear letters declined")
    chosen, most = None, -1
    for ratio in RATIOS:
        accept, right = choose_thresholds(digits, ratio, o.wrong_target, o.per_source)
        letters = min(100.0 * r.declined(accept).mean() for r in clear.values())
        say(f"  {ratio:4.1f}: {accept[1]:.3f}, {accept[2]:.3f}, {accept[3]:.3f}, {right}, "
            f"{letters:.2f} %")
        if letters >= o.letters_target and right > most:
            chosen, most = accept, right
    if chosen is None:
        say(f"no ratio declines {o.letters_target:.2f} % of the clear letters: ratio 1")
        chosen, _ = choose_thresholds(digits, 1.0, o.wrong_target, o.per_source)
    say(f"thresholds: tiny ink {chosen[1]:.3f}, small ink {chosen[2]:.3f}, "
        f"fine ink {chosen[3]:.3f}; ratio {chosen[0]:.1f}")
    return chosen


def tally(r, accept):
    """Masks of the digits read right, read wrong and declined at `accept`."""
    declined = r.declined(accept)
    digit = (r.letters == 0) & (r.labels >= 0)
    right = digit & ~declined & (r.nearest == r.labels)
    wrong = digit & ~declined & (r.nearest != r.labels)
    return right, wrong, digit & declined


def line(right, wrong, declined):
    n = right + wrong + declined
    pct = (lambda x: 100.0 * x / n) if n else (lambda x: 0.0)
    return (f"{pct(right):6.2f} % right, {pct(wrong):5.2f} % wrong, "
            f"{pct(declined):5.2f} % declined ({n})")


def worst_source(readings, accept, names):
    """The held-out source with the largest share read wrong in any condition: (name, height,
    per cent wrong)."""
    worst = (None, 0, -1.0)
    for h, r in readings.items():
        right, wrong, gone = tally(r, accept)
        for s, name in enumerate(names):
            mine = r.sources == s
            n = int((right | wrong | gone)[mine].sum())
            if n and 100.0 * wrong[mine].sum() / n > worst[2]:
                worst = (name, h, 100.0 * wrong[mine].sum() / n)
    return worst


def report(readings, data, accept, test, say=print):
    say(f"\nleaving one source out, at thresholds {accept[1]:.3f} (tiny ink), "
        f"{accept[2]:.3f} (small), {accept[3]:.3f} (fine), ratio {accept[0]:.1f}")
    for h, r in readings.items():
        declined = r.declined(accept)
        right, wrong, gone = tally(r, accept)
        digit = right | wrong | gone

        def counts(mask):
            return line(int(right[mask].sum()), int(wrong[mask].sum()), int(gone[mask].sum()))

        name = f"{h}-pixel" if h else "full-resolution"
        say(f"{name} ink: {counts(np.ones_like(digit))}")
        for s, label in enumerate(data.sources):
            say(f"  source {label:<9} {counts(r.sources == s)}")
        for c in range(10):
            say(f"  class {c}         {counts(r.labels == c)}")
        writers = data.file[test] * 100000 + data.writer[test]
        worst, who = 101.0, None
        for w in np.unique(writers[digit]):
            mine = digit & (writers == w)
            if mine.sum() >= 20 and 100.0 * right[mine].sum() / mine.sum() < worst:
                worst, who = 100.0 * right[mine].sum() / mine.sum(), w
        if who is not None:
            say(f"  worst writer (of 20 digits or more): file {who // 100000} writer "
                f"{who % 100000}, {counts(writers == who)}")
        misread = digit & (r.digit > 0) & (r.nearest != r.labels)
        pairs = np.bincount(r.labels[misread] * 10 + r.nearest[misread], minlength=100)
        top = np.argsort(-pairs, kind="stable")[:5]
        say("  most frequent confusions without a margin: " +
            ", ".join(f"{t // 10} -> {t % 10} ({pairs[t]})" for t in top if pairs[t]))
        clear = np.isin(r.letters, np.frombuffer(CLEAR_LETTERS.encode(), np.uint8))
        other = (r.labels == data.not_digit) & ~clear  # the other letters trained as no digit
        if clear.any() and other.any():
            say(f"  letters {CLEAR_LETTERS} declined: {100.0 * declined[clear].mean():.2f} % "
                f"({clear.sum()}); the other letters trained as no digit "
                f"{100.0 * declined[other].mean():.2f} % ({other.sum()})")
    name, h, wrong = worst_source(readings, accept, data.sources)
    say(f"worst held-out source: {name}, {wrong:.2f} % wrong "
        f"{'in ' + str(h) + '-pixel fields' if h else 'at full resolution'}")
