#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the tools need.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

BUILD_PACKAGES=(
  build-essential cmake pkg-config git
  qtbase5-dev qtmultimedia5-dev qtwebengine5-dev libqt5svg5-dev
  nlohmann-json3-dev libkissfft-dev
  libflac-dev libvorbis-dev libogg-dev libopus-dev libopusfile-dev
  libmpcdec-dev libwavpack-dev libmpg123-dev
  libssl-dev libopenblas-dev libeigen3-dev
  libgtest-dev libgmock-dev
  libxml2-utils
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  libgstreamer1.0-dev  # the decode helper chooses what the platform decoder's pipeline decodes
  # The platform decoder's plugins for formats users have: M4A/AAC and WMA (libav),
  # AIFF (bad), and the rest a desktop has (ugly).
  gstreamer1.0-libav gstreamer1.0-plugins-bad gstreamer1.0-plugins-ugly
  # The headless-run tests make their AIFF and M4A inputs with it.
  ffmpeg
  # Writers the container tests make their files with: Matroska joins (mkvmerge), GStreamer's
  # streamable and fragmented forms (gst-launch-1.0), and tags in front of raw streams (mutagen).
  mkvtoolnix gstreamer1.0-tools python3-mutagen
  # The gui tests' window is laid out in DejaVu Sans, which their fontconfig asks fc-match for.
  fonts-dejavu-core fontconfig xvfb xauth
  xdotool  # the gui test drives the real window's menu
  libqt5multimedia5-plugins
  python3 python3-cryptography openssl  # the web-service client tests' local service
  # The sheet-music page's npm packages, and the checks of the PDFs it makes.
  nodejs poppler-utils
  # The page test renders a score in headless Chromium.
  chromium
)
# Tools: rendering fixtures and the demo, training and evaluating the note network (timidity
# with freepats renders the held-out piano, never used for training), and the manual check of
# playback through a PulseAudio null sink (docs/playback.md).
TOOL_PACKAGES=(
  python3 python3-numpy python3-mido python3-mir-eval python3-torch
  fluidsynth fluid-soundfont-gm csound-soundfont
  sox vorbis-tools flac opus-tools wavpack lame musepack-tools
  speex  # speexenc: the Ogg Speex forms of the writers' list that compare mode makes
  timidity freepats
  pulseaudio pulseaudio-utils

)

want=("${BUILD_PACKAGES[@]}")
if [ "${PARTIVOX_NO_TOOLS:-0}" != "1" ]; then
  want+=("${TOOL_PACKAGES[@]}")
fi

missing=()
for p in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" != "0" ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Debian's nodejs comes without npm; some builds of it bring their own.
if ! command -v npm >/dev/null 2>&1; then
  SUDO=""
  if [ "$(id -u)" != "0" ]; then SUDO="sudo"; fi
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends npm >/dev/null
fi

# The sheet-music page's npm packages (scripts/build.sh checks them too).
bash "$root/scripts/install-page-packages.sh"
