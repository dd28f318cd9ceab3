#!/usr/bin/env bash
# Regenerates params/ from the UNTRAINED stand-in weights (fixed seed). Once trained weights
# exist, run generate_note_net_params.py on them instead.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
/usr/bin/python3 "$here/make_untrained_weights.py" "$tmp/note_net_untrained.npz"
/usr/bin/python3 "$here/generate_note_net_params.py" "$tmp/note_net_untrained.npz" "$here/../../params" \
  --label "UNTRAINED random weights (fixed seed), stand-ins until the trained export arrives"
