#!/usr/bin/env bash
# Installs what is missing, builds the optimised program and starts the
# station with the folder station/ beside these files as its current folder.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$here"

./scripts/install-deps.sh

cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DSTATION_SANITIZE=OFF -DSTATION_TESTS=OFF -DSTATION_BENCH=OFF
cmake --build build-release -j "$(nproc)" --target t420 t420-demo-station

station="$here/station"
mkdir -p "$station"
# A new station gets the shipped files and the demonstration station (its
# configuration, key file, help file and types); existing files are kept.
for f in "$here"/resources/station/*; do
  [ -e "$f" ] || continue
  name="$(basename "$f")"
  [ -e "$station/$name" ] || cp "$f" "$station/$name"
done
(cd "$station" && "$here/build-release/t420-demo-station")

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: the station needs a screen. Without one, run: xvfb-run ./run.sh" >&2
  exit 1
fi

cd "$station"
exec "$here/build-release/t420" "$@"
