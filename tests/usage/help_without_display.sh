#!/usr/bin/env bash
# Each program named (a built tool or benchmark, a Python or shell script) asked for --help
# with no display and no Qt platform named: it must end with exit 0, print a usage line on
# standard output and write nothing, neither in its working folder nor in its home or
# temporary folder (each its own, empty). Prints each program that fails and how.
set -uo pipefail
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
for program in "$@"; do
  name=$(basename "$program")
  run="$scratch/$name"
  mkdir -p "$run/work" "$run/home" "$run/tmp" "$run/runtime"
  chmod 700 "$run/runtime"
  case "$program" in
    *.py) command=(/usr/bin/python3 "$program") ;;
    *.sh) command=(bash "$program") ;;
    *) command=("$program") ;;
  esac
  code=0
  (cd "$run/work" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_CONFIG_HOME \
     -u XDG_DATA_HOME -u XDG_CACHE_HOME HOME="$run/home" TMPDIR="$run/tmp" XDG_RUNTIME_DIR="$run/runtime" \
     PYTHONDONTWRITEBYTECODE=1 timeout -k 5 60 "${command[@]}" --help >"$run/stdout" 2>"$run/stderr" </dev/null) || code=$?
  problems=()
  if [ "$code" = 124 ] || [ "$code" = 137 ]; then
    problems+=("did not end within 60 s")
  elif [ "$code" != 0 ]; then
    problems+=("exit $code")
  fi
  grep -qiE '^usage:' "$run/stdout" || problems+=("no usage line on standard output")
  written=$(cd "$run" && find work home tmp runtime -mindepth 1 | head -5 | tr '\n' ' ')
  [ -z "$written" ] || problems+=("wrote $written")
  if [ ${#problems[@]} -gt 0 ]; then
    status=1
    echo "FAIL: $name --help: $(IFS=';'; echo "${problems[*]}" | sed 's/;/; /g')"
    sed -n '1,3s/^/  stdout: /p' "$run/stdout"
    sed -n '1,3s/^/  stderr: /p' "$run/stderr"
  else
    echo "ok: $name --help: $(grep -iE -m1 '^usage:' "$run/stdout")"
  fi
done
[ $# -gt 0 ] || { echo "FAIL: no program was named"; status=1; }
exit "$status"
