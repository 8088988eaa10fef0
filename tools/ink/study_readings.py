#!/usr/bin/env python3
"""Studies the folds' readings that the trainer saved (tools/train-ink --readings PREFIX) without
training again: the average of any of the networks, the acceptance chosen from it by the trainer's
own rule (or another wrong target), the report of the readings at it, and each source read at
margins chosen without its own readings, which is the honest figure for a source never seen.

    tools/ink/study_readings.py --library build-train/tools/ink/libcafe-orsa-ink-data.so \\
        PREFIX-model.npz [--use 0,1,3] [--wrong-target 0.5] [--margins-by source|pool]
"""

import argparse
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from trainer.acceptance import (CLEAR_LETTERS, Readings, choose_acceptance, ensemble,  # noqa: E402
                                report, tally)
from trainer import acceptance  # noqa: E402
from trainer.data import PenData  # noqa: E402
from trainer.fitting import HEIGHTS  # noqa: E402


def held_out(digits, clear, o, names, say=print):
    """Each source read at the acceptance chosen from the other sources' readings alone."""
    out = {}
    for s, name in enumerate(names):
        others = {h: r.subset(r.sources != s) for h, r in digits.items()}
        letters = {h: r.subset(r.sources != s) for h, r in clear.items()}
        accept = choose_acceptance(others, letters, o, say=lambda *a: None)
        say(f"  without {name}: thresholds {accept[1]:.3f}, {accept[2]:.3f}, {accept[3]:.3f}, "
            f"ratio {accept[0]:.1f}")
        for h, r in digits.items():
            right, wrong, gone = tally(r.subset(r.sources == s), accept)
            out[name, h] = (int(right.sum()), int(wrong.sum()), int(gone.sum()))
    say("each source read at margins chosen without its readings (per cent right / wrong / "
        "declined, full size, 12 and 16 pixels):")

    def cell(a, b, c):
        n = a + b + c
        return f"{100.0 * a / n:.2f} / {100.0 * b / n:.2f} / {100.0 * c / n:.2f}" if n else "-"

    for name in names:
        say(f"  {name:<9} " + ", ".join(cell(*out[name, h]) for h in digits))
    say("  all       " + ", ".join(
        cell(*(sum(out[name, h][i] for name in names) for i in range(3))) for h in digits))
    return out


def difference_margins(r, p, not_digit):
    """Sets the readings' leads to the most probable digit's probability less the next digit's,
    and the margins tried to those of that rule (0 to 1)."""
    digits = np.asarray(p, np.float64)[:, :not_digit]
    ordered = np.sort(digits, 1)
    r.lead = np.where(r.digit > 0, ordered[:, -1] - ordered[:, -2], 0).astype(np.float32)
    acceptance.THRESHOLDS = np.float32(0.005) * np.arange(201, dtype=np.float32)
    acceptance.RATIOS = (1.0, 1.5, 2.0, 3.0, 4.0, 6.0, 10.0)


def main(argv):
    a = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    a.add_argument("--library", required=True)
    a.add_argument("--root", default=".")
    a.add_argument("readings", help="PREFIX-model.npz")
    a.add_argument("--use", default="", help="the networks averaged, by index (all)")
    a.add_argument("--wrong-target", type=float, default=0.5)
    a.add_argument("--margins-by", choices=("pool", "source"), default="source")
    a.add_argument("--letters-target", type=float, default=97.0)
    a.add_argument("--mean", choices=("geometric", "arithmetic"), default="geometric",
                   help="the networks' probabilities averaged as the model does (their geometric "
                   "mean, margins the logarithm of the odds of the two best digits) or as their "
                   "plain mean, margins the difference of the two best digits' probabilities")
    o = a.parse_args(argv)
    o.per_source = o.margins_by == "source"
    data = PenData(o.library, o.root, None)
    saved = np.load(o.readings)
    networks = sorted(int(k.split("_")[1]) for k in saved.files if k.startswith("p0_"))
    use = [int(k) for k in o.use.split(",")] if o.use else networks
    test = saved["test"]
    readings = {}
    for h in HEIGHTS:
        if o.mean == "geometric":
            p = ensemble([saved[f"p{h}_{k}"] for k in use])
        else:
            p = sum(saved[f"p{h}_{k}"] for k in use) / len(use)
        readings[h] = Readings(p, saved[f"flags{h}"], data.label[test], data.letter[test],
                               data.source[test], data.not_digit)
        if o.mean == "arithmetic":
            difference_margins(readings[h], p, data.not_digit)
    digits = {h: r.subset((r.labels >= 0) & (r.labels < data.not_digit))
              for h, r in readings.items()}
    clear_mask = np.isin(data.letter[test], np.frombuffer(CLEAR_LETTERS.encode(), np.uint8))
    clear = {h: r.subset(clear_mask) for h, r in readings.items()}
    print(f"networks {use}, wrong target {o.wrong_target} by {o.margins_by}")
    accept = choose_acceptance(digits, clear, o)
    report(readings, data, accept, test)
    print()
    held_out(digits, clear, o, data.sources)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
