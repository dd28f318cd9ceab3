#!/usr/bin/env bash
# Includes go only downward: each library folder includes only the folders its README.md
# allows. Prints every include that goes elsewhere and fails when there is one.
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"
declare -A allowed=(
  [model]=""
  [engine]="model"
  [params]="model engine"
  [formats]="model engine"
  [net]="model engine formats"
  [app]="model engine params formats net"
  [editor]="model engine params formats net app"
  [window]="model engine params formats net app editor"
  [dialogs]="model engine params formats net app"
  [desktop]="model engine params formats net app editor window dialogs"
  [resources]=""
)
status=0
for folder in "${!allowed[@]}"; do
  [ -d "$folder" ] || continue
  while IFS= read -r hit; do
    file=${hit%%:*}
    target=$(sed -E 's/.*#include "([a-z_]+)\/.*/\1/' <<<"$hit")
    [ "$target" = "$folder" ] && continue
    # Only our own folders count; generated and outside headers have no folder of ours.
    [ -n "${allowed[$target]+set}" ] || continue
    case " ${allowed[$folder]} " in
      *" $target "*) ;;
      *) echo "$file includes $target/, which $folder/ may not include"; status=1 ;;
    esac
  done < <(grep -rnE --include='*.cpp' --include='*.h' '^\s*#\s*include "[a-z_]+/' "$folder" || true)
done
# Inside engine/, the audio readers' layers: the shared records and frame headers, then the
# containers' walks, then the decoders and the opening of files.
declare -A engine_below=(
  [audiodata]="containers decodekit audio"
  [containers]="decodekit audio"
)
for sub in "${!engine_below[@]}"; do
  [ -d "engine/$sub" ] || continue
  for above in ${engine_below[$sub]}; do
    while IFS= read -r hit; do
      echo "${hit%%:*} includes engine/$above/, which engine/$sub/ may not include"; status=1
    done < <(grep -rnE --include='*.cpp' --include='*.h' "^\s*#\s*include \"engine/$above/" "engine/$sub" || true)
  done
done
[ "$status" = 0 ] && echo "includes go only downward"
exit "$status"
