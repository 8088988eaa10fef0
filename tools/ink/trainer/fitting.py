"""One network's training: a job that a pool of processes runs, with its own seed and a fixed
number of threads, so that the same tree trains the same network however many run at once."""

import concurrent.futures
import math
import time

import numpy as np

from .data import AS_WRITTEN, COPY, JOB_THREADS, SCRIBBLE, PenData
from .networks import expand, make_net, parse_network, standardisation
from .output import environment, quantise

HEIGHTS = (0, 12, 16)  # the conditions read: as written, 12- and 16-pixel fields
REFERENCES_PER_FILE = 3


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
    labels = np.concatenate([data.label[train], np.full(o.scribbles, data.not_digit, np.int32)])
    labels = torch.from_numpy(labels.astype(np.int64))
    teacher_nets = []
    for state, text in teachers or []:
        t = make_net(torch, parse_network(text), data, o.dropout)
        t.load_state_dict({name: torch.from_numpy(v) for name, v in state.items()})
        t.eval()
        teacher_nets.append(t)
    if teacher_nets:
        hard = torch.nn.functional.one_hot(labels, data.classes).float() * (1 - o.distil)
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
            targets = torch.zeros(len(f), data.classes)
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
    result = {"fold": fold, "k": k, "diverged": False, "environment": environment(torch)}
    if teaching:
        result["state"] = {name: v.detach().numpy().copy() for name, v in net.state_dict().items()}
    else:
        result["rows"] = quantise_net(torch, net)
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


def quantise_net(torch, net):
    """Rounds every weight row of the network (a convolution's output channel, a layer's output)
    to signed bytes with one step a row, in place; returns the rows' bytes, steps and biases in the
    model's order."""
    rows = []
    with torch.no_grad():
        for module in list(net.convs) + list(net.dense):
            w = module.weight.detach().numpy()
            q, step, rounded = quantise(w.reshape(w.shape[0], -1))
            module.weight.copy_(torch.from_numpy(rounded.reshape(w.shape)))
            rows.append((q, step, module.bias.detach().numpy().copy()))
    return rows


def references(data):
    """The first REFERENCES_PER_FILE samples of every file."""
    chosen = []
    for f in range(len(data.files)):
        chosen += list(np.nonzero(data.file == f)[0][:REFERENCES_PER_FILE])
    return np.array(chosen, np.int32)
