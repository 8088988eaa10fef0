"""The hand-writing recogniser's trainer: it trains the networks of penlib/ink/ink_model.inc.

One run (tools/train-ink builds the data library and runs tools/ink/train.py): leave-one-source-out
cross-validation (each data source is its own hardware and its own writers; a model made as the
shipped one is trained without it and reads its digits and letters), the acceptance margins and
the "no digit" ratio chosen from those readings, and the shipped model trained on all the data.
The pen data, the training copies and the descriptions of ink come from the recogniser's own C++
code (tools/ink/ink_data.cpp, loaded as a shared library), so the networks are trained on exactly
what the recogniser computes; the networks are trained with torch on the CPU.

The modules: data (the data library and its calls), networks (their layouts and torch modules,
the standardisation), fitting (one network's training job), acceptance (the margins and the
ratio chosen from the folds' readings, and the report), output (the weights rounded to signed
bytes, the model file and what made it) and cli (the options and the run as a whole).
"""
