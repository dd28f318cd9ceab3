"""Where the generated data lives: $NOTENET_DATA, outside git (default: data/notenet in the
checkout, which git ignores)."""

import os

_CHECKOUT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DATA = os.environ.get("NOTENET_DATA", os.path.join(_CHECKOUT, "data", "notenet"))
CORPUS = os.path.join(DATA, "corpus")
SAMPLES = os.path.join(DATA, "salamander")
