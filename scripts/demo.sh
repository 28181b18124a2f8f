#!/usr/bin/env bash
# Builds the plug-in, installs the bundle to ~/.vst3 and runs it through the
# project's command-line VST3 host on real audio.
#   scripts/demo.sh [input.wav] [--set ID=TEXT ...]
# Without an input it runs a short built-in test signal. The result is written
# to build/wendrosil-demo.wav.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh
mkdir -p build
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
if ! cmake --build build --target Wendrosil_VST3 wendrosil_host > build/demo-build.log 2>&1; then
  cat build/demo-build.log
  exit 1
fi

bundle="build/Wendrosil_artefacts/Release/VST3/Wendrosil.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Wendrosil.vst3"
cp -R "$bundle" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/Wendrosil.vst3"

args=(--plugin "$HOME/.vst3/Wendrosil.vst3" --output build/wendrosil-demo.wav)
if [ $# -gt 0 ] && [[ "$1" != --* ]]; then
  args+=(--input "$1")
  shift
fi
./build/tools/host/wendrosil_host "${args[@]}" "$@"
