#!/usr/bin/env bash
# Regenerates params/ from the UNTRAINED stand-in weights (fixed seed), for checking the
# generator and the runtime apart from training. The program ships the trained export:
# generate_note_net_params.py tools/notenet/note_net_weights.npz params (see docs/note-network.md).
set -euo pipefail
# It takes no arguments: any is a request for the usage, never a start of the regeneration.
usage="usage: regenerate_untrained.sh
Overwrites the note network's files in params/ with ones made from untrained weights."
case "${1-}" in
  "") [ $# -eq 0 ] || { echo "$usage" >&2; exit 2; } ;;
  -h|--help) echo "$usage"; exit 0 ;;
  *) echo "$usage" >&2; exit 2 ;;
esac
here="$(cd "$(dirname "$0")" && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
/usr/bin/python3 "$here/make_untrained_weights.py" "$tmp/note_net_untrained.npz"
/usr/bin/python3 "$here/generate_note_net_params.py" "$tmp/note_net_untrained.npz" "$here/../../params" \
  --label "UNTRAINED random weights (fixed seed), stand-ins until the trained export arrives"
