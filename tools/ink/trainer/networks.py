"""The networks' layouts (as the --networks option writes them), their torch modules and the
standardisation of what they read."""

import numpy as np

from .data import COPY


def parse_network(text):
    """'mlp:256' (fully connected over the features, hidden widths separated by '-') or
    'cnn:24-48:128' (two convolutions over the maps, then hidden widths), 'cnnf:...' the same
    with the features beside the pooled maps, 'seq:32-48:48' (two convolutions along the path,
    then hidden widths reading the pooled path and the global measures), 'seqf:...' the same
    with the features beside the pooled path."""
    parts = text.split(":")
    kind = parts[0]
    if kind == "mlp" and len(parts) == 2:
        return {"kind": kind, "convs": [], "hidden": [int(w) for w in parts[1].split("-")],
                "features": True, "path": False}
    if kind in ("seq", "seqf") and len(parts) == 3:
        return {"kind": kind, "convs": [int(w) for w in parts[1].split("-")],
                "hidden": [int(w) for w in parts[2].split("-")], "features": kind == "seqf",
                "path": True}
    if kind in ("cnn", "cnnf") and len(parts) == 3:
        return {"kind": kind, "convs": [int(w) for w in parts[1].split("-")],
                "hidden": [int(w) for w in parts[2].split("-")], "features": kind == "cnnf",
                "path": False}
    raise SystemExit(f"train-ink: not a network: {text}")


def make_net(torch, layout, data, dropout):
    nn = torch.nn
    F = torch.nn.functional
    C, G, M = data.channels, data.grid, data.channels * data.grid * data.grid
    MI = data.map_inputs
    globals_ = MI - M
    seq = layout["path"]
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
            for h in layout["hidden"] + [data.classes]:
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
    """The maps' and the path's standardisation as one mean and one scale per input."""
    cells = data.grid * data.grid
    C = data.channels
    points = data.path_inputs // data.path_channels
    mm = np.concatenate([np.repeat(st["map_mean"][:C], cells), st["map_mean"][C:],
                         np.repeat(st["path_mean"], points)])
    ms = np.concatenate([np.repeat(st["map_scale"][:C], cells), st["map_scale"][C:],
                         np.repeat(st["path_scale"], points)])
    return mm, ms
