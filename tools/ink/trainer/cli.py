"""The trainer's options and its run: every network of every fold trained in a pool of
processes, the acceptance chosen from the folds, the shipped model written."""

import argparse
import multiprocessing
import os
import sys
import time

import numpy as np

from . import __doc__ as DOC
from .acceptance import CLEAR_LETTERS, Readings, choose_acceptance, ensemble, report
from .data import JOB_THREADS, PenData
from .fitting import HEIGHTS, references, run_job
from .networks import parse_network
from .output import write

# Options that say where and how fast, not what model: they are not part of its record.
NOT_RECORDED = ("library", "root", "output", "threads", "no_write", "readings")


def parser():
    a = argparse.ArgumentParser(prog="train-ink", description=DOC.split("\n")[0])
    a.add_argument("--library", required=True, help="the data library (libcafe-orsa-ink-data.so)")
    a.add_argument("--root", default=".", help="the source root")
    a.add_argument("--output", default="penlib/ink/ink_model.inc")
    a.add_argument("--threads", type=int, default=os.cpu_count() or 1,
                   help="processors to use (all)")
    a.add_argument("--networks",
                   default="mlp:112,cnnf:16-32:96,cnn:16-32:96,seq:32-48:48,seqf:32-48:64",
                   help="the networks averaged, separated by commas")
    a.add_argument("--teachers", default="",
                   help="networks trained first, whose averaged probabilities the model's "
                   "networks learn from beside the labels (none)")
    a.add_argument("--distil", type=float, default=0.7,
                   help="the teachers' share of the targets")
    a.add_argument("--epochs", type=int, default=40)
    a.add_argument("--batch", type=int, default=64)
    a.add_argument("--rate", type=float, default=2e-3, help="the highest learning rate")
    a.add_argument("--decay", type=float, default=1e-4, help="weight decay")
    a.add_argument("--dropout", type=float, default=0.2)
    a.add_argument("--scribbles", type=int, default=3000, help="synthetic marks per epoch")
    a.add_argument("--repeat", action="append", default=[], metavar="SOURCE:N",
                   help="copies of each sample of a source in an epoch (pendigits:2)")
    a.add_argument("--letters", default=None, help="the letters trained as no digit")
    a.add_argument("--field-share", type=float, default=0.5)
    a.add_argument("--join", type=float, default=0.2)
    a.add_argument("--split", type=float, default=0.15)
    a.add_argument("--warp", type=float, default=0.5)
    a.add_argument("--hardware", type=float, default=0.5,
                   help="share of the copies taken in time at a device's rate")
    a.add_argument("--no-styles", action="store_true",
                   help="no ways of writing given to the copies (a flag on a 1, a bar through a "
                   "0, ...)")
    a.add_argument("--wrong-target", type=float, default=0.5)
    a.add_argument("--margins-by", choices=("pool", "source"), default="source",
                   help="whether the wrong target holds for the folds' pool or for every "
                   "held-out source on its own")
    a.add_argument("--letters-target", type=float, default=97.0)
    a.add_argument("--seed", type=int, default=1)
    a.add_argument("--no-write", action="store_true", help="cross-validate only")
    a.add_argument("--readings", metavar="PREFIX",
                   help="also save the folds' probabilities, each network's, in PREFIX-model.npz "
                   "(and PREFIX-teachers.npz), for study")
    return a


def options(argv):
    a = parser()
    o = a.parse_args(argv)
    o.networks = o.networks.split(",")
    o.teachers = [t for t in o.teachers.split(",") if t]
    for n in o.networks + o.teachers:
        parse_network(n)
    repeat = {"pendigits": 2}
    for r in o.repeat:
        source, _, times = r.partition(":")
        if not times.isdigit() or int(times) < 1:
            a.error(f"--repeat {r}: not SOURCE:N")
        repeat[source] = int(times)
    o.repeat = repeat
    o.per_source = o.margins_by == "source"
    return o


def changed_options(o):
    """The options of `o` that make another model than the defaults do, as a command line would
    give them ("" when there are none)."""
    defaults = vars(options(["--library", o.library]))
    said = []
    for name, value in vars(o).items():
        if name in NOT_RECORDED or name == "per_source" or value == defaults.get(name):
            continue
        flag = "--" + name.replace("_", "-")
        if value is True:
            said.append(flag)
        elif isinstance(value, dict):
            said.append(f"{flag} " + ",".join(f"{k}:{v}" for k, v in sorted(value.items())))
        elif isinstance(value, list):
            said.append(f"{flag} " + ",".join(value))
        else:
            said.append(f"{flag} {value}")
    return " ".join(said)


def main(argv):
    o = options(argv)
    # What the options change, as given: before the letters are taken from the library when
    # none were given, which would record the library's own letters as a change.
    changed = changed_options(o)
    data = PenData(o.library, o.root, o.letters)
    o.letters = data.letters
    folds = range(len(data.sources))
    trained = list(folds) + ([] if o.no_write else [-1])
    started = time.time()
    context = multiprocessing.get_context("spawn")
    jobs_at_once = max(1, o.threads // JOB_THREADS)

    def train_all(kinds, teachers):
        jobs = [(o, f, k, teachers if teachers is None else teachers.get(f, []))
                for f in trained for k in range(len(kinds))]
        # The slowest networks first, so the last round is short.
        jobs.sort(key=lambda j: (not parse_network(kinds[j[2]])["convs"], j[1], j[2]))
        print(f"{len(jobs)} networks on {jobs_at_once} jobs at once", flush=True)
        with context.Pool(jobs_at_once, maxtasksperchild=1) as pool:
            return pool.map(run_job, jobs, chunksize=1)

    teachers = {}
    if o.teachers:
        taught = train_all(o.teachers, None)
        if any(r["diverged"] for r in taught):
            print("train-ink: training diverged; nothing written", file=sys.stderr)
            return 1
        for r in sorted(taught, key=lambda r: r["k"]):
            teachers.setdefault(r["fold"], []).append((r["state"], o.teachers[r["k"]]))
        print(f"teachers trained in {time.time() - started:.0f} s")
    results = train_all(o.networks, teachers)
    print(f"trained in {time.time() - started:.0f} s")
    if any(r["diverged"] for r in results):
        print("train-ink: training diverged; nothing written", file=sys.stderr)
        return 1
    if o.teachers:
        print("\nthe teachers' own readings:")
        evaluate(o, data, taught, folds, "teachers")
        print("\nthe model's readings:")
    accept = evaluate(o, data, results, folds, "model")
    if o.no_write:
        return 0
    shipped = sorted((r for r in results if r["fold"] < 0), key=lambda r: r["k"])
    layouts = [parse_network(n) for n in o.networks]
    done = write(o, data, accept, shipped, layouts, references(data), changed)
    return 0 if done else 1


def evaluate(o, data, results, folds, name):
    """Chooses the acceptance from the folds' averaged readings and reports them."""
    readings, test, saved = {}, None, {}
    for h in HEIGHTS:
        parts, tests = [], []
        for f in folds:
            mine = sorted((r for r in results if r["fold"] == f), key=lambda r: r["k"])
            p = ensemble([r[h][0] for r in mine])
            parts.append((p, mine[0][h][1]))
            tests.append(mine[0]["test"])
            for r in mine:
                saved.setdefault(f"p{h}_{r['k']}", []).append(r[h][0])
        test = np.concatenate(tests)
        p = np.concatenate([x[0] for x in parts])
        flags = np.concatenate([x[1] for x in parts])
        saved[f"flags{h}"] = [flags]
        readings[h] = Readings(p, flags, data.label[test], data.letter[test], data.source[test],
                               data.not_digit)
    if o.readings:
        np.savez_compressed(f"{o.readings}-{name}.npz", test=test, label=data.label[test],
                            letter=data.letter[test], source=data.source[test],
                            **{key: np.concatenate(v) for key, v in saved.items()})
    digits = {h: r.subset((r.labels >= 0) & (r.labels < data.not_digit))
              for h, r in readings.items()}
    clear_mask = np.isin(data.letter[test], np.frombuffer(CLEAR_LETTERS.encode(), np.uint8))
    clear = {h: r.subset(clear_mask) for h, r in readings.items()}
    accept = choose_acceptance(digits, clear, o)
    report(readings, data, accept, test)
    return accept
