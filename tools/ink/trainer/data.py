"""The tree's pen data as the recogniser's C++ code reads and describes it: the data library
(tools/ink/ink_data.cpp) through ctypes. Every call is declared once here, and checked against
the types the library reports for its own functions, so a changed C signature stops the trainer
instead of passing wrong arguments."""

import ctypes

import numpy as np

# What orsa_ink_describe makes of an item.
AS_WRITTEN, COPY, SCRIBBLE = 0, 1, 2
JOB_THREADS = 2  # threads of one network job (fixed: the result must not depend on the jobs)

_int, _i64, _u64, _dbl = ctypes.c_int, ctypes.c_int64, ctypes.c_uint64, ctypes.c_double
_str, _ptr = ctypes.c_char_p, ctypes.c_void_p
# name: (result, arguments), as the library declares them (None: no result).
SIGNATURES = {
    "orsa_ink_signatures": (_str, []),
    "orsa_ink_open": (_int, [_str, _str]),
    "orsa_ink_error": (_str, []),
    "orsa_ink_sources": (_int, []),
    "orsa_ink_source": (_str, [_int]),
    "orsa_ink_files": (_int, []),
    "orsa_ink_file": (_str, [_int]),
    "orsa_ink_trainer_sources": (_str, [_str]),
    "orsa_ink_not_digit_letters": (_str, []),
    "orsa_ink_classes": (_int, []),
    "orsa_ink_not_digit": (_int, []),
    "orsa_ink_features": (_int, []),
    "orsa_ink_map_inputs": (_int, []),
    "orsa_ink_map_channels": (_int, []),
    "orsa_ink_map_grid": (_int, []),
    "orsa_ink_trajectory_inputs": (_int, []),
    "orsa_ink_trajectory_channels": (_int, []),
    "orsa_ink_info": (None, [_ptr] * 6),
    "orsa_ink_variation": (None, [_dbl] * 5 + [_int]),
    "orsa_ink_describe": (None, [_ptr, _i64, _int, _int, _u64, _ptr, _ptr, _ptr, _ptr, _int]),
}
_CODES = {None: "v", _int: "i", _i64: "q", _u64: "Q", _dbl: "d", _str: "s", _ptr: "p"}


def signature(result, arguments):
    """A declaration as the library writes its own: 'i(sp)' is an int of a string and a
    pointer."""
    return _CODES[result] + "(" + "".join(_CODES[a] for a in arguments) + ")"


def check_signatures(declared, reported):
    """The functions whose declaration here differs from the library's report ('name:i(sp);...'),
    or that the library does not have, as messages."""
    theirs = dict(entry.split(":", 1) for entry in reported.split(";") if entry)
    problems = []
    for name, (result, arguments) in declared.items():
        mine = signature(result, arguments)
        if name not in theirs:
            problems.append(f"{name}: not in the data library")
        elif theirs[name] != mine:
            problems.append(f"{name}: the library has {theirs[name]}, the trainer calls {mine}")
    return problems


class _Library:
    """The data library's functions, only as declared in SIGNATURES."""

    def __init__(self, path):
        lib = ctypes.CDLL(path)
        self._functions = {}
        for name, (result, arguments) in SIGNATURES.items():
            f = getattr(lib, name)
            f.restype, f.argtypes = result, arguments
            self._functions[name] = f
        problems = check_signatures(SIGNATURES, self._functions["orsa_ink_signatures"]().decode())
        if problems:
            raise SystemExit("train-ink: the data library does not match the trainer:\n  " +
                             "\n  ".join(problems))

    def __getattr__(self, name):
        return self._functions[name]


class PenData:
    """The tree's pen data as the recogniser's C++ code reads and describes it."""

    def __init__(self, library, root, letters):
        lib = _Library(library)
        self.lib = lib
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
        self.trainer_sources = lib.orsa_ink_trainer_sources(root.encode()).decode()
        if not self.trainer_sources:
            raise SystemExit("train-ink: " + lib.orsa_ink_error().decode())
        self.classes = lib.orsa_ink_classes()
        self.not_digit = lib.orsa_ink_not_digit()
        self.features = lib.orsa_ink_features()
        self.map_inputs = lib.orsa_ink_map_inputs()
        self.channels = lib.orsa_ink_map_channels()
        self.grid = lib.orsa_ink_map_grid()
        self.path_inputs = lib.orsa_ink_trajectory_inputs()
        self.path_channels = lib.orsa_ink_trajectory_channels()

    def variation(self, o):
        self.lib.orsa_ink_variation(o.field_share, o.join, o.split, o.warp, o.hardware,
                                    0 if o.no_styles else 1)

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
