#!/usr/bin/env bash
# Installs the sheet-music page's npm packages into node_modules/, exactly as package-lock.json
# pins them, when they are missing or the lock changed; otherwise it only checks and returns.
# No package's install script runs: the page needs only their finished browser bundles. npm's
# offer of a newer npm would print its five lines whatever the log level: not asked.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
stamp="$root/node_modules/.partivox-lock"
if cmp -s "$root/package-lock.json" "$stamp"; then
  exit 0
fi
if ! command -v npm >/dev/null 2>&1; then
  echo "npm is missing: run scripts/install-deps.sh, which installs it and the sheet-music page's packages" >&2
  exit 1
fi
echo "Installing the sheet-music page's npm packages"
(cd "$root" && npm ci --ignore-scripts --no-audit --no-fund --no-update-notifier --loglevel=error >/dev/null)
cp "$root/package-lock.json" "$stamp"
