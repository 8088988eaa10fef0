"""Table tests of the ink trainer's own arithmetic (tools/ink/trainer): the rounding of weights to
signed bytes, the choice of the margins, the check of the data library's signatures and the
record of the options. Run by ctest (InkTrainer.Unittests) with numpy only: no torch, no data."""

import unittest
from unittest import mock

import numpy as np

from trainer import acceptance, cli, data, output


class Quantise(unittest.TestCase):
    def test_rows(self):
        cases = [
            # a row, its bytes, its step
            ([0.0, 0.0, 0.0], [0, 0, 0], 1.0),
            ([1.27, -0.635, 0.0], [127, -64, 0], np.float32(1.27 / 127)),
            ([-2.54, 1.27, 0.01], [-127, 64, 0], np.float32(2.54 / 127)),
            # halves round to even, as torch.round and numpy do
            ([127.0, 0.5, 1.5, -2.5], [127, 0, 2, -2], 1.0),
        ]
        for row, want, step in cases:
            with self.subTest(row=row):
                q, s, rounded = output.quantise(np.array([row], np.float32))
                self.assertEqual(q.dtype, np.int8)
                self.assertEqual(q[0].tolist(), want)
                self.assertEqual(s[0], np.float32(step))
                self.assertEqual(rounded.dtype, np.float32)
                np.testing.assert_array_equal(rounded[0], np.float32(np.array(want) * s[0]))

    def test_rounding_error_is_within_half_a_step(self):
        w = np.random.default_rng(3).normal(size=(40, 300)).astype(np.float32)
        q, s, rounded = output.quantise(w)
        self.assertTrue((np.abs(q).max(1) == 127).all())
        self.assertTrue((np.abs(rounded - w) <= s[:, None] * 0.5000001).all())


def readings(margin, right, sources, kind=2):
    """Readings of digits with these margins (0 for a reading a rule declined), right or wrong,
    from these sources, all of one resolution."""
    n = len(margin)
    p = np.zeros((n, 11))
    labels = np.zeros(n, np.int32)
    for i, (m, ok) in enumerate(zip(margin, right)):
        # Two digits, the first e^m times as probable as the second.
        p[i, 0 if ok else 1] = 1 / (1 + np.exp(-m))
        p[i, 1 if ok else 0] = 1 / (1 + np.exp(m))
    flags = np.where(np.array(margin) == 0, 1, {0: 4 | 2, 1: 2, 2: 0}[kind]).astype(np.uint8)
    return acceptance.Readings(p, flags, labels, np.zeros(n, np.uint8), np.array(sources), 10)


class ChooseThresholds(unittest.TestCase):
    def test_cases(self):
        # Source 0 is sure of two wrong readings (margins 0.6 and 0.55); source 1 is never wrong.
        margin = [0.9] * 96 + [0.6, 0.55, 0.3, 0.2] + [0.9] * 98 + [0.7, 0.7]
        right = [True] * 96 + [False, False, True, True] + [True] * 100
        sources = [0] * 100 + [1] * 100
        both = readings(margin, right, sources)
        cases = [
            # wrong target, per source, fine margin chosen, digits right
            (10.0, False, 0.0, 198),
            (1.0, False, 0.0, 198),  # 2 wrong of 200 allowed in the pool
            (0.5, False, 0.575, 196),  # 1 of 200
            (1.0, True, 0.575, 196),  # 1 of source 0's 100
            (0.0, True, 0.625, 196),
        ]
        for target, per_source, fine, right_count in cases:
            with self.subTest(target=target, per_source=per_source):
                accept, got = acceptance.choose_thresholds({0: both}, 1.0, target, per_source)
                self.assertAlmostEqual(accept[3], fine, places=5)
                self.assertEqual(got, right_count)

    def test_every_height_holds_and_nothing_within_declines_all(self):
        sure_wrong = readings([6.0, 0.5], [False, True], [0, 0])  # beyond every margin tried
        accept, got = acceptance.choose_thresholds({0: sure_wrong}, 1.0, 0.0, True)
        self.assertEqual((accept[1:], got), ((1000.0, 1000.0, 1000.0), -1))
        # A margin for tiny ink is set by the tiny ink only.
        tiny = readings([0.4, 0.2], [True, False], [0, 0], kind=0)
        fine = readings([0.1, 0.1], [True, True], [0, 0])
        accept, got = acceptance.choose_thresholds({0: tiny, 12: fine}, 1.0, 0.0, True)
        self.assertAlmostEqual(accept[1], 0.225, places=5)
        self.assertEqual(accept[3], 0.0)
        self.assertEqual(got, 3)


class Ensemble(unittest.TestCase):
    def test_geometric_mean(self):
        cases = [
            # each network's probabilities of one ink, the model's
            ([[0.5, 0.5], [0.5, 0.5]], [0.5, 0.5]),
            ([[0.5, 0.5], [0.9, 0.1]], [0.75, 0.25]),
            # one network sure that a class is not the ink outweighs another's doubt
            ([[0.6, 0.4], [0.6, 0.4], [0.0, 1.0]], [0.0, 1.0]),
        ]
        for networks, want in cases:
            with self.subTest(networks=networks):
                got = acceptance.ensemble([np.array([p]) for p in networks])
                np.testing.assert_allclose(got[0], want, atol=1e-9)


class Signatures(unittest.TestCase):
    def test_declarations_against_the_librarys(self):
        declared = {"f": (data._int, [data._str, data._ptr]), "g": (None, [data._u64])}
        cases = [
            ("f:i(sp);g:v(Q);", []),
            ("f:i(sp);g:v(q);", ["g: the library has v(q), the trainer calls v(Q)"]),
            ("f:i(sp);", ["g: not in the data library"]),
        ]
        for reported, problems in cases:
            with self.subTest(reported=reported):
                self.assertEqual(data.check_signatures(declared, reported), problems)

    def test_every_call_is_declared_for_a_c_type(self):
        for name, (result, arguments) in data.SIGNATURES.items():
            self.assertRegex(data.signature(result, arguments), r"^[viqQds]\([iqQdsp]*\)$", name)


class Record(unittest.TestCase):
    def test_options_that_change_the_model(self):
        cases = [
            ([], ""),
            (["--threads", "3", "--no-write", "--output", "x.inc"], ""),
            (["--epochs", "1"], "--epochs 1"),
            (["--no-styles", "--repeat", "apa:3"], "--repeat apa:3,pendigits:2 --no-styles"),
            (["--networks", "mlp:64,seq:8-8:8"], "--networks mlp:64,seq:8-8:8"),
        ]
        for argv, said in cases:
            with self.subTest(argv=argv):
                o = cli.options(["--library", "lib.so"] + argv)
                self.assertEqual(cli.changed_options(o), said)

    def test_the_run_records_the_options_as_given(self):
        # The run takes the letters from the library when none are given: what it records is
        # what it was given, not the letters it then took.
        recorded = {}
        with mock.patch.object(cli, "PenData", side_effect=SystemExit("no data")), \
                mock.patch.object(cli, "changed_options",
                                  side_effect=lambda o: recorded.setdefault("o", vars(o).copy())
                                  and ""):
            with self.assertRaises(SystemExit):
                cli.main(["--library", "lib.so"])
        self.assertIsNone(recorded["o"]["letters"])

    def test_fingerprint_covers_every_part(self):
        base = ("s", "", "torch 1", [("a", "0")])
        prints = {output.fingerprint(*base)}
        for i, other in enumerate(("t", "--epochs 1", "torch 2", [("a", "1")])):
            changed = list(base)
            changed[i] = other
            prints.add(output.fingerprint(*changed))
        self.assertEqual(len(prints), 5)


if __name__ == "__main__":
    unittest.main()
