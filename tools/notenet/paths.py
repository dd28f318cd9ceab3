"""Where the generated data lives: $NOTENET_DATA, outside git (default /work/data/notenet)."""

import os

DATA = os.environ.get("NOTENET_DATA", "/work/data/notenet")
CORPUS = os.path.join(DATA, "corpus")
SAMPLES = os.path.join(DATA, "salamander")
