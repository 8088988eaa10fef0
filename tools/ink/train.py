#!/usr/bin/env python3
"""Trains the hand-writing recogniser's networks and writes penlib/ink/ink_model.inc: the
trainer package tools/ink/trainer (its __init__ tells the whole run), started by tools/train-ink.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from trainer.cli import main  # noqa: E402

if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
