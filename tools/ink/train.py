#!/usr/bin/env python3
"""Trains the hand-writing recogniser's networks and writes penlib/ink/ink_model.inc.

One run (tools/train-ink builds the data library and runs this): leave-one-source-out
cross-validation (each data source is its own hardware and its own writers; a model made as the
shipped one is trained without it and reads its digits and letters), the acceptance margins
and the "no digit" ratio chosen from those readings, and the shipped model trained on all the
data. The pen data, the training copies and the descriptions of ink come from the recogniser's
own C++ code (tools/ink/ink_data.cpp, loaded as a shared library), so the networks are trained
on exactly what the recogniser computes; the networks are trained with torch on the CPU.

Every network job has its own seed, and runs on a fixed number of threads, so the same tree
trains the same model on any number of jobs at once.
"""

import argparse
import concurrent.futures
import ctypes
import hashlib
import math
import multiprocessing
import os
import sys
import time

import numpy as np

HEIGHTS = (0, 12, 16)  # the conditions read: as written, 12- and 16-pixel fields
CLEAR_LETTERS = "AEFHKMNPRWX"  # letters a digit field must clearly decline
RATIOS = (1.0, 1.5, 2.0, 3.0, 4.0, 6.0, 10.0)
THRESHOLDS = np.float32(0.005) * np.arange(201, dtype=np.float32)  # margins 0 to 1
JOB_THREADS = 2  # threads of one network job (fixed: the result must not depend on the jobs)
REFERENCES_PER_FILE = 3
AS_WRITTEN, COPY, SCRIBBLE = 0, 1, 2
CITATION = """\
// Trained on pen data licensed CC BY 4.0:
//   E. Alpaydin and F. Alimoglu, "Pen-Based Recognition of Handwritten Digits", UCI
//   Machine Learning Repository, 1996/1998.
//   UNIPEN consortium, "Unipen data set of on-line (vectorial) handwriting -
//   train_r01_v07", International Unipen Foundation, 1999 (doi 10.5281/zenodo.1195803);
//   I. Guyon, L. Schomaker, R. Plamondon, M. Liberman and S. Janet, "UNIPEN project of
//   on-line data exchange and recognizer benchmarks", Proc. 12th ICPR, 1994.
"""


# ---- The data library ----


class PenData:
    """The tree's pen data as the recogniser's C++ code reads and describes it."""

    def __init__(self, library, root, letters):
        lib = ctypes.CDLL(library)
        self.lib = lib
        ptr = ctypes.c_void_p
        lib.orsa_ink_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
        lib.orsa_ink_error.restype = ctypes.c_char_p
        lib.orsa_ink_source.restype = ctypes.c_char_p
        lib.orsa_ink_file.restype = ctypes.c_char_p
        lib.orsa_ink_not_digit_letters.restype = ctypes.c_char_p
        lib.orsa_ink_info.argtypes = [ptr] * 6
        lib.orsa_ink_variation.argtypes = [ctypes.c_double] * 4 + [ctypes.c_int]
        lib.orsa_ink_describe.argtypes = [ptr, ctypes.c_int64, ctypes.c_int, ctypes.c_int,
                                          ctypes.c_uint64, ptr, ptr, ptr, ptr, ctypes.c_int]
        if letters is None:
            letters = lib.orsa_ink_not_digit_letters().decode()
        self.letters = letters
        n = lib.orsa_ink_open(root.encode(), letters.encode())
        if n < 0:
            raise SystemExit("train-ink: " + lib.orsa_ink_error().decode())
        self.count = n
        self.label = np.zeros(n, np.int32)
        self.letter = np.zeros(n, np.uint8)
        self.source = np.zeros(n, np.int32)
        self.writer = np.zeros(n, np.int32)
        self.file = np.zeros(n, np.int32)
        self.segment = np.zeros(n, np.int32)
        lib.orsa_ink_info(*(_address(a) for a in (self.label, self.letter, self.source,
                                                  self.writer, self.file, self.segment)))
        self.sources = [lib.orsa_ink_source(i).decode() for i in range(lib.orsa_ink_sources())]
        self.files = [lib.orsa_ink_file(i).decode() for i in range(lib.orsa_ink_files())]
        self.features = lib.orsa_ink_features()
        self.map_inputs = lib.orsa_ink_map_inputs()
        self.channels = lib.orsa_ink_map_channels()
        self.grid = lib.orsa_ink_map_grid()
        self.path_inputs = lib.orsa_ink_trajectory_inputs()
        self.path_channels = lib.orsa_ink_trajectory_channels()
        self.trainer_version = lib.orsa_ink_trainer_version()

    def variation(self, o):
        self.lib.orsa_ink_variation(o.field_share, o.join, o.split, o.warp, 0 if o.no_styles else 1)

    def describe(self, index, mode, height=0, seed=0, count=None):
        """(features, maps with the trajectory after them, flags) of the samples `index` (or
        `count` scribbles); flags: 1 when the rules decline the ink, 2 when it is small ink, 4
        when it is tiny ink."""
        index = None if index is None else np.ascontiguousarray(index, np.int32)
        n = len(index) if index is not None else count
        features = np.zeros((n, self.features), np.float32)
        maps = np.zeros((n, self.map_inputs), np.float32)
        path = np.zeros((n, self.path_inputs), np.float32)
        flags = np.zeros(n, np.uint8)
        self.lib.orsa_ink_describe(_address(index), n, mode, height, seed % 2**64,
                                   _address(features), _address(maps), _address(path),
                                   _address(flags), JOB_THREADS)
        return features, np.concatenate([maps, path], 1), flags


def _address(a):
    return None if a is None else a.ctypes.data_as(ctypes.c_void_p)


# ---- Networks ----


def parse_network(text):
    """'mlp:256' (fully connected over the features, hidden widths separated by '-') or
    'cnn:24-48:128' (two convolutions over the maps, then hidden widths), 'cnnf:...' the same
    with the features beside the pooled maps, 'seq:32-48:48' (two convolutions along the path,
    then hidden widths reading the pooled path and the global measures)."""
    parts = text.split(":")
    kind = parts[0]
    if kind == "mlp" and len(parts) == 2:
        return {"kind": kind, "convs": [], "hidden": [int(w) for w in parts[1].split("-")],
                "features": True}
    if kind == "seq" and len(parts) == 3:
        return {"kind": kind, "convs": [int(w) for w in parts[1].split("-")],
                "hidden": [int(w) for w in parts[2].split("-")], "features": False}
    if kind in ("cnn", "cnnf") and len(parts) == 3:
        return {"kind": kind, "convs": [int(w) for w in parts[1].split("-")],
                "hidden": [int(w) for w in parts[2].split("-")], "features": kind == "cnnf"}
    raise SystemExit(f"train-ink: not a network: {text}")


def make_net(torch, layout, data, dropout):
    nn = torch.nn
    F = torch.nn.functional
    C, G, M = data.channels, data.grid, data.channels * data.grid * data.grid
    MI = data.map_inputs
    globals_ = MI - M
    seq = layout["kind"] == "seq"
    PC, PN = data.path_channels, data.path_inputs // data.path_channels

    class Net(nn.Module):
        def __init__(self):
            super().__init__()
            self.convs = nn.ModuleList()
            channels, size = (PC, PN) if seq else (C, G)
            for width in layout["convs"]:
                if seq:
                    self.convs.append(nn.Conv1d(channels, width, 5, padding=2))
                else:
                    self.convs.append(nn.Conv2d(channels, width, 3, padding=1))
                channels, size = width, size // 2
            cells = size if seq else size * size
            width = (channels * cells + globals_) if layout["convs"] else 0
            width += data.features if layout["features"] else 0
            self.dense = nn.ModuleList()
            for h in layout["hidden"] + [11]:
                self.dense.append(nn.Linear(width, h))
                width = h
            self.drop = nn.Dropout(dropout)

        def forward(self, maps, features):
            parts = []
            if seq:
                y = maps[:, MI:].reshape(-1, PC, PN)
                for conv in self.convs:
                    y = F.max_pool1d(F.relu(conv(y)), 2)
                parts += [y.flatten(1), maps[:, M:MI]]
            elif layout["convs"]:
                y = maps[:, :M].reshape(-1, C, G, G)
                for conv in self.convs:
                    y = F.max_pool2d(F.relu(conv(y)), 2)
                parts += [y.flatten(1), maps[:, M:MI]]
            if layout["features"]:
                parts.append(features)
            y = torch.cat(parts, 1)
            for k, layer in enumerate(self.dense):
                y = layer(y)
                if k + 1 < len(self.dense):
                    y = self.drop(F.relu(y))
            return y

    return Net()


def standardisation(data, train, seed):
    """Means and scales of the features (each) and of the maps (a channel at a time, the global
    measures each), from one training copy of every sample."""
    f, m, _ = data.describe(train, COPY, 0, seed)
    C, G = data.channels, data.grid
    M = C * G * G
    fm, fs = f.mean(0, dtype=np.float64), 1 / np.sqrt(f.var(0, dtype=np.float64) + 0.01)
    planes = m[:, :M].reshape(len(m), C, G * G)
    cm = planes.mean((0, 2), dtype=np.float64)
    cs = 1 / np.sqrt(planes.var((0, 2), dtype=np.float64) + 0.01)
    MI = data.map_inputs
    gm = m[:, M:MI].mean(0, dtype=np.float64)
    gs = 1 / np.sqrt(m[:, M:MI].var(0, dtype=np.float64) + 0.01)
    PC = data.path_channels
    paths = m[:, MI:].reshape(len(m), PC, -1)
    pm = paths.mean((0, 2), dtype=np.float64)
    ps = 1 / np.sqrt(paths.var((0, 2), dtype=np.float64) + 0.01)
    return {"mean": fm.astype(np.float32), "scale": fs.astype(np.float32),
            "map_mean": np.concatenate([cm, gm]).astype(np.float32),
            "map_scale": np.concatenate([cs, gs]).astype(np.float32),
            "path_mean": pm.astype(np.float32), "path_scale": ps.astype(np.float32)}


def expand(st, data):
    cells = data.grid * data.grid
    C = data.channels
    points = data.path_inputs // data.path_channels
    mm = np.concatenate([np.repeat(st["map_mean"][:C], cells), st["map_mean"][C:],
                         np.repeat(st["path_mean"], points)])
    ms = np.concatenate([np.repeat(st["map_scale"][:C], cells), st["map_scale"][C:],
                         np.repeat(st["path_scale"], points)])
    return mm, ms


def quantise(torch, net):
    """Rounds every weight row (a convolution's output channel, a layer's output) to signed
    bytes with one step a row, in place; returns the rows' bytes and steps in the model's order."""
    rows = []
    with torch.no_grad():
        for module in list(net.convs) + list(net.dense):
            w = module.weight.reshape(module.weight.shape[0], -1).double()
            top = w.abs().max(1).values
            step = torch.where(top > 0, top / 127, torch.ones_like(top)).float().double()
            q = torch.round(w / step[:, None])
            module.weight.copy_((q * step[:, None]).reshape(module.weight.shape))
            rows.append((q.to(torch.int8).numpy(), step.float().numpy(),
                         module.bias.detach().numpy().copy()))
    return rows


def run_job(job):
    """Trains one network: job = (options, fold, network index, teachers); fold -1 is the
    shipped model; teachers None for a teacher (index into --teachers), else the weights of the
    fold's teachers (none: trained on the labels alone). A teacher returns its weights; a network
    of the model its probabilities for the fold's test samples, or (shipped) its weights and its
    probabilities for the reference inks."""
    o, fold, k, teachers = job
    import torch

    torch.set_num_threads(JOB_THREADS)
    data = PenData(o.library, o.root, o.letters)
    data.variation(o)
    teaching = teachers is None
    layout = parse_network(o.teachers[k] if teaching else o.networks[k])
    seed = o.seed * 1000003 + (fold + 1) * 101 + k + (50 if teaching else 0)
    torch.manual_seed(seed)
    usable = data.label >= 0
    train = np.nonzero(usable & (data.source != fold))[0]
    copies = [train]
    for source, times in o.repeat.items():
        if source in data.sources:
            chosen = train[data.source[train] == data.sources.index(source)]
            copies += [chosen] * (times - 1)
    train = np.concatenate(copies)
    st = standardisation(data, train, o.seed * 7919 + fold + 1)
    mm, ms = (torch.from_numpy(a) for a in expand(st, data))
    fm, fs = torch.from_numpy(st["mean"]), torch.from_numpy(st["scale"])
    net = make_net(torch, layout, data, o.dropout)
    steps = (len(train) + o.scribbles) // o.batch * o.epochs
    optimiser = torch.optim.AdamW(net.parameters(), lr=o.rate, weight_decay=o.decay)
    schedule = torch.optim.lr_scheduler.OneCycleLR(optimiser, max_lr=o.rate, total_steps=steps,
                                                   pct_start=0.15)
    labels = np.concatenate([data.label[train], np.full(o.scribbles, 10, np.int32)])
    labels = torch.from_numpy(labels.astype(np.int64))
    teacher_nets = []
    for state, text in teachers or []:
        t = make_net(torch, parse_network(text), data, o.dropout)
        t.load_state_dict({name: torch.from_numpy(v) for name, v in state.items()})
        t.eval()
        teacher_nets.append(t)
    if teacher_nets:
        hard = torch.nn.functional.one_hot(labels, 11).float() * (1 - o.distil)
    done = 0
    started = time.time()

    def epoch_copies(epoch):
        """Fresh training copies and scribbles of an epoch, standardised."""
        epoch_seed = seed * 7777 + epoch
        f, m, _ = data.describe(train, COPY, 0, epoch_seed)
        sf, sm, _ = data.describe(None, SCRIBBLE, 0, epoch_seed ^ 0x5DEECE66D, o.scribbles)
        f = torch.from_numpy(np.concatenate([f, sf])).sub_(fm).mul_(fs)
        m = torch.from_numpy(np.concatenate([m, sm])).sub_(mm).mul_(ms)
        targets = None
        if teacher_nets:
            targets = torch.zeros(len(f), 11)
            with torch.no_grad():
                for b in range(0, len(f), 1024):
                    for t in teacher_nets:
                        targets[b:b + 1024] += torch.softmax(t(m[b:b + 1024], f[b:b + 1024]), 1)
            targets.mul_(o.distil / len(teacher_nets)).add_(hard)
        return epoch_seed, f, m, targets

    # The next epoch's copies are made (in the data library, which lets Python's lock go)
    # while this epoch trains.
    with concurrent.futures.ThreadPoolExecutor(1) as maker:
        coming = maker.submit(epoch_copies, 0)
        for epoch in range(o.epochs):
            epoch_seed, f, m, targets = coming.result()
            if epoch + 1 < o.epochs:
                coming = maker.submit(epoch_copies, epoch + 1)
            order = torch.randperm(len(labels),
                                   generator=torch.Generator().manual_seed(epoch_seed))
            net.train()
            total = 0.0
            for b in range(0, len(order) - o.batch + 1, o.batch):
                if done >= steps:
                    break
                i = order[b:b + o.batch]
                out = net(m[i], f[i])
                if targets is None:
                    loss = torch.nn.functional.cross_entropy(out, labels[i])
                else:
                    loss = -(targets[i] * torch.log_softmax(out, 1)).sum(1).mean()
                optimiser.zero_grad()
                loss.backward()
                optimiser.step()
                if done + 1 < steps:
                    schedule.step()
                done += 1
                total += loss.item()
            if not math.isfinite(total):
                coming.cancel()
                return {"fold": fold, "k": k, "diverged": True}
            print(f"  fold {data.sources[fold] if fold >= 0 else 'shipped'} network {k} "
                  f"epoch {epoch + 1}: loss {total * o.batch / len(order):.4f} "
                  f"({time.time() - started:.0f} s)", flush=True)
    result = {"fold": fold, "k": k, "diverged": False}
    if teaching:
        result["state"] = {name: v.detach().numpy().copy() for name, v in net.state_dict().items()}
    else:
        result["rows"] = quantise(torch, net)
    net.eval()

    def probabilities(index, height):
        f, m, flags = data.describe(index, AS_WRITTEN, height)
        with torch.no_grad():
            net64 = net.double()
            out = net64(((torch.from_numpy(m) - mm) * ms).double(),
                        ((torch.from_numpy(f) - fm) * fs).double())
            p = torch.softmax(out, 1).numpy()
            net.float()
        return p, flags

    if fold >= 0:
        test = np.nonzero(data.source == fold)[0]
        result["test"] = test
        for h in HEIGHTS:
            result[h] = probabilities(test, h)
    elif not teaching:
        result["standard"] = st
        refs = references(data)
        result["references"] = {h: probabilities(refs, h)[0] for h in (0, 16)}
    return result


def references(data):
    """The first REFERENCES_PER_FILE samples of every file."""
    chosen = []
    for f in range(len(data.files)):
        chosen += list(np.nonzero(data.file == f)[0][:REFERENCES_PER_FILE])
    return np.array(chosen, np.int32)


# ---- Acceptance ----


class Readings:
    """What the networks said of some ink: the most probable digit, its probability, its lead
    over the next digit and the probability of no digit (all 0 when a rule declined the ink)."""

    def __init__(self, p, flags, labels, letters):
        digits = p[:, :10]
        n = np.arange(len(p))
        self.nearest = digits.argmax(1)
        top = digits[n, self.nearest]
        rest = digits.copy()
        rest[n, self.nearest] = -1
        ruled = (flags & 1) != 0
        self.digit = np.where(ruled, 0, top).astype(np.float32)
        self.lead = np.where(ruled, 0, top - np.maximum(rest.max(1), 0)).astype(np.float32)
        self.not_digit = np.where(ruled, 0, p[:, 10]).astype(np.float32)
        # The ink's resolution, which picks its threshold: 0 tiny, 1 other small, 2 fine.
        self.kind = np.where((flags & 4) != 0, 0, np.where((flags & 2) != 0, 1, 2))
        self.labels = labels
        self.letters = letters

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


def choose_thresholds(digits, ratio, wrong_target):
    """Of the triples (tiny ink, small ink, fine ink) at which the readings of every height are at
    most wrong_target per cent wrong, the one that reads the most digits right."""
    n = len(THRESHOLDS)
    good = np.zeros((n, n, n), np.int64)
    within = np.ones_like(good, bool)
    for r in digits.values():
        m = r.margins(ratio)
        right = r.nearest == r.labels
        counts = []
        for k in range(3):
            mine = r.kind == k
            take = (m[mine][None, :] >= THRESHOLDS[:, None]) & (m[mine][None, :] > 0)
            counts.append(((take & right[mine][None, :]).sum(1),
                           (take & ~right[mine][None, :]).sum(1)))
        shape = [(-1, 1, 1), (1, -1, 1), (1, 1, -1)]
        bad = sum(c[1].reshape(s) for c, s in zip(counts, shape))
        within &= 100.0 * bad <= wrong_target * len(r.labels)
        good += sum(c[0].reshape(s) for c, s in zip(counts, shape))
    score = np.where(within, good, -1)
    best = int(np.argmax(score))
    tiny, small, fine = np.unravel_index(best, score.shape)
    if score.flat[best] < 0:
        return (ratio, 0.995, 0.995, 0.995), -1
    return (ratio, float(THRESHOLDS[tiny]), float(THRESHOLDS[small]),
            float(THRESHOLDS[fine])), int(score.flat[best])


def choose_acceptance(digits, clear, o):
    """The ratio and its thresholds: of the ratios whose thresholds also decline at least
    letters_target per cent of the clear letters in every condition, the one that reads the most
    digits right."""
    print("ratio: thresholds (tiny, small, fine), digits right, fewest clear letters declined")
    chosen, most = None, -1
    for ratio in RATIOS:
        accept, right = choose_thresholds(digits, ratio, o.wrong_target)
        letters = min(100.0 * r.declined(accept).mean() for r in clear.values())
        print(f"  {ratio:4.1f}: {accept[1]:.3f}, {accept[2]:.3f}, {accept[3]:.3f}, {right}, "
              f"{letters:.2f} %")
        if letters >= o.letters_target and right > most:
            chosen, most = accept, right
    if chosen is None:
        print(f"no ratio declines {o.letters_target:.2f} % of the clear letters: ratio 1")
        chosen, _ = choose_thresholds(digits, 1.0, o.wrong_target)
    print(f"thresholds: tiny ink {chosen[1]:.3f}, small ink {chosen[2]:.3f}, "
          f"fine ink {chosen[3]:.3f}; ratio {chosen[0]:.1f}")
    return chosen


def line(right, wrong, declined):
    n = right + wrong + declined
    pct = (lambda x: 100.0 * x / n) if n else (lambda x: 0.0)
    return (f"{pct(right):6.2f} % right, {pct(wrong):5.2f} % wrong, "
            f"{pct(declined):5.2f} % declined ({n})")


def report(readings, data, accept, test):
    print(f"\nleaving one source out, at thresholds {accept[1]:.3f} (tiny ink), "
          f"{accept[2]:.3f} (small), {accept[3]:.3f} (fine), ratio {accept[0]:.1f}")
    for h in HEIGHTS:
        r = readings[h]
        declined = r.declined(accept)
        digit = (r.labels >= 0) & (r.labels < 10)
        right = digit & ~declined & (r.nearest == r.labels)
        wrong = digit & ~declined & (r.nearest != r.labels)
        gone = digit & declined

        def counts(mask):
            return line(int(right[mask].sum()), int(wrong[mask].sum()), int(gone[mask].sum()))

        name = f"{h}-pixel" if h else "full-resolution"
        print(f"{name} ink: {counts(np.ones_like(digit))}")
        source = data.source[test]
        for s, label in enumerate(data.sources):
            print(f"  source {label:<9} {counts(source == s)}")
        for c in range(10):
            print(f"  class {c}         {counts(r.labels == c)}")
        writers = data.file[test] * 100000 + data.writer[test]
        worst, who = 101.0, None
        for w in np.unique(writers[digit]):
            mine = digit & (writers == w)
            if mine.sum() >= 20 and 100.0 * right[mine].sum() / mine.sum() < worst:
                worst, who = 100.0 * right[mine].sum() / mine.sum(), w
        if who is not None:
            print(f"  worst writer (of 20 digits or more): file {who // 100000} writer "
                  f"{who % 100000}, {counts(writers == who)}")
        misread = digit & (r.digit > 0) & (r.nearest != r.labels)
        pairs = np.bincount(r.labels[misread] * 10 + r.nearest[misread], minlength=100)
        top = np.argsort(-pairs, kind="stable")[:5]
        print("  most frequent confusions without a margin: " +
              ", ".join(f"{t // 10} -> {t % 10} ({pairs[t]})" for t in top if pairs[t]))
        clear = np.isin(r.letters, np.frombuffer(CLEAR_LETTERS.encode(), np.uint8))
        other = (r.labels == 10) & ~clear  # the other letters trained as no digit
        if clear.any() and other.any():
            print(f"  letters {CLEAR_LETTERS} declined: {100.0 * declined[clear].mean():.2f} % "
                  f"({clear.sum()}); the other letters trained as no digit "
                  f"{100.0 * declined[other].mean():.2f} % ({other.sum()})")


# ---- Output ----


def floats(name, values):
    out = [f"inline constexpr float {name}[] = {{"]
    for n, v in enumerate(np.asarray(values, np.float32).ravel()):
        text = f"{float(v):.9g}"
        literal = text + ("f" if any(c in text for c in ".e") else ".0f")
        out.append(("\n    " if n % 8 == 0 else " ") + literal + ",")
    out.append("\n};\n")
    return "".join(out)


def write(o, data, accept, shipped, layouts):
    rows = [row for result in shipped for row in result["rows"]]
    st = shipped[0]["standard"]
    values = [st["mean"], st["scale"], st["map_mean"], st["map_scale"]]
    values += [r[1] for r in rows] + [r[2] for r in rows]
    path = os.path.join(o.root, o.output)
    if not all(np.isfinite(v).all() for v in values):
        print(f"train-ink: training diverged (a weight is not finite); {path} is left as it was",
              file=sys.stderr)
        return False
    text = ["// The recogniser's trained networks. Generated by tools/train-ink; do not edit.\n",
            "//\n", CITATION, "#pragma once\n\n#include <cstdint>\n\n",
            "namespace penlib::ink::ink_model {\n\n",
            "// The trainer that wrote this model, and the data it read (path, SHA-256).\n",
            f"inline constexpr int kTrainerVersion = {data.trainer_version};\n",
            "struct DataFile {\n  const char* path;\n  const char* sha256;\n};\n",
            "inline constexpr DataFile kDataFiles[] = {\n"]
    for f in data.files:
        with open(os.path.join(o.root, f), "rb") as handle:
            digest = hashlib.sha256(handle.read()).hexdigest()
        text.append(f'    {{"{f}", "{digest}"}},\n')
    text.append("};\n")
    repeats = " ".join(f"{s} {n}" for s, n in sorted(o.repeat.items()) if n > 1)
    text.append(f"// Copies of each sample an epoch makes, for the sources counted more than once: "
                f"{repeats}.\n\n")
    ratio, tiny, small, fine = accept
    text += [
        "// The least margin (probability over the next digit's) of a digit taken as that digit,\n",
        "// for tiny ink (ink::IsTinyInk), other small ink (ink::IsSmallInk) and fine ink: the\n",
        "// three that, leaving one data source out at a time, read the most digits right with at\n"
        f"// most {o.wrong_target:.2f} % read wrong at full size, in 12- and in 16-pixel fields.\n",
        f"inline constexpr float kAcceptTiny = {tiny:.3f}f;\n",
        f"inline constexpr float kAcceptSmall = {small:.3f}f;\n",
        f"inline constexpr float kAcceptFine = {fine:.3f}f;\n",
        "// \"No digit\" declines the ink when it is more than this many times as probable as the "
        "most\n// probable digit; chosen with the margins: of the ratios tried at which at least "
        f"{o.letters_target:g} %\n// of the clear letters are declined in every condition, the "
        "one that reads the most digits right.\n",
        f"inline constexpr float kNotDigitRatio = {ratio:.1f}f;\n\n",
        f"inline constexpr int kFeatures = {data.features};\n",
        f"inline constexpr int kMapInputs = {data.map_inputs};\n",
        f"inline constexpr int kPathInputs = {data.path_inputs};\n",
        "inline constexpr int kClassCount = 11;\n\n",
        "// Each network: its convolutions' output channels, whether they read the path (else the\n",
        "// maps), whether its fully connected layers read the features, and their widths (inputs\n",
        "// first).\n",
        "struct Shape {\n  int convs;\n  int channels[2];\n  bool path;\n  bool features;\n"
        "  int layers;\n  int widths[4];\n};\n",
        "inline constexpr Shape kShapes[] = {\n"]
    for result, layout in zip(shipped, layouts):
        widths = [r[0].shape[1] for r in result["rows"][len(layout["convs"]):][:1]]
        widths += [r[0].shape[0] for r in result["rows"][len(layout["convs"]):]]
        channels = layout["convs"] + [0] * (2 - len(layout["convs"]))
        text.append(f"    {{{len(layout['convs'])}, {{{channels[0]}, {channels[1]}}}, "
                    f"{'true' if layout['kind'] == 'seq' else 'false'}, "
                    f"{'true' if layout['features'] else 'false'}, {len(widths) - 1}, "
                    f"{{{', '.join(str(w) for w in widths + [0] * (4 - len(widths)))}}}}},\n")
    text.append("};\n\n")
    text.append("// Standardisation: the features each; the maps a channel at a time, then the\n"
                "// global measures each; the path a channel at a time.\n")
    text += [floats("kMean", st["mean"]), floats("kScale", st["scale"]),
             floats("kMapMean", st["map_mean"]), floats("kMapScale", st["map_scale"]),
             floats("kPathMean", st["path_mean"]), floats("kPathScale", st["path_scale"])]
    text.append("// Every row (a convolution's output channel, a layer's output) in order: its "
                "bias, its\n// step, and its weights as signed bytes.\n")
    text.append(floats("kBias", np.concatenate([r[2] for r in rows])))
    text.append(floats("kRowStep", np.concatenate([r[1] for r in rows])))
    weights = np.concatenate([r[0].ravel() for r in rows])
    text.append("inline constexpr int8_t kWeights[] = {")
    for i in range(0, len(weights), 24):
        text.append("\n   " + "".join(f"{int(w)}," for w in weights[i:i + 24]))
    text.append("\n};\n\n")
    text.append("// The model's probabilities (the ten digits, then no digit) for segment `segment` "
                "of data\n// file `file` (kDataFiles), as written (height 0) or scaled to a "
                "field's height, as the\n// trainer computed them before writing the weights.\n")
    text.append("struct Reference {\n  int file, segment, height;\n  float p[kClassCount];\n};\n")
    text.append("inline constexpr Reference kReferences[] = {\n")
    refs = references(data)
    for j, i in enumerate(refs):
        for h in (0, 16):
            p = sum(result["references"][h][j] for result in shipped) / len(shipped)
            values = ", ".join(f"{float(np.float32(v)):.9g}" for v in p)
            values = ", ".join(v + ("f" if any(c in v for c in ".e") else ".0f")
                               for v in values.split(", "))
            text.append(f"    {{{data.file[i]}, {data.segment[i]}, {h}, {{{values}}}}},\n")
    text.append("};\n\n}  // namespace penlib::ink::ink_model\n")
    temporary = path + ".new"
    with open(temporary, "w") as out:
        out.write("".join(text))
    os.replace(temporary, path)
    print(f"wrote {path}")
    return True


# ---- Main ----


def options(argv):
    a = argparse.ArgumentParser(prog="train-ink", description=__doc__.split("\n")[0])
    a.add_argument("--library", required=True, help="the data library (libcafe-orsa-ink-data.so)")
    a.add_argument("--root", default=".", help="the source root")
    a.add_argument("--output", default="penlib/ink/ink_model.inc")
    a.add_argument("--threads", type=int, default=os.cpu_count() or 1,
                   help="processors to use (all)")
    a.add_argument("--networks",
                   default="mlp:112,cnnf:16-32:96,cnnf:16-32:96,cnn:16-32:96,seq:32-48:48",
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
    a.add_argument("--no-styles", action="store_true")
    a.add_argument("--wrong-target", type=float, default=0.8)
    a.add_argument("--letters-target", type=float, default=97.0)
    a.add_argument("--seed", type=int, default=1)
    a.add_argument("--no-write", action="store_true", help="cross-validate only")
    a.add_argument("--readings", metavar="PREFIX",
                   help="also save the folds' probabilities, each network's, in PREFIX-model.npz "
                   "(and PREFIX-teachers.npz), for study")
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
    return o


def main(argv):
    o = options(argv)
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
    return 0 if write(o, data, accept, shipped, [parse_network(n) for n in o.networks]) else 1


def evaluate(o, data, results, folds, name):
    """Chooses the acceptance from the folds' averaged readings and reports them."""
    readings, test, saved = {}, None, {}
    for h in HEIGHTS:
        parts, tests = [], []
        for f in folds:
            mine = sorted((r for r in results if r["fold"] == f), key=lambda r: r["k"])
            p = sum(r[h][0] for r in mine) / len(mine)
            parts.append((p, mine[0][h][1]))
            tests.append(mine[0]["test"])
            for r in mine:
                saved.setdefault(f"p{h}_{r['k']}", []).append(r[h][0])
        test = np.concatenate(tests)
        p = np.concatenate([x[0] for x in parts])
        flags = np.concatenate([x[1] for x in parts])
        saved[f"flags{h}"] = [flags]
        readings[h] = Readings(p, flags, data.label[test], data.letter[test])
    if o.readings:
        np.savez_compressed(f"{o.readings}-{name}.npz", test=test, label=data.label[test],
                            letter=data.letter[test],
                            **{key: np.concatenate(v) for key, v in saved.items()})
    digits = {h: r.subset((r.labels >= 0) & (r.labels < 10)) for h, r in readings.items()}
    clear_mask = np.isin(data.letter[test], np.frombuffer(CLEAR_LETTERS.encode(), np.uint8))
    clear = {h: r.subset(clear_mask) for h, r in readings.items()}
    accept = choose_acceptance(digits, clear, o)
    report(readings, data, accept, test)
    return accept


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
