#!/usr/bin/env bash
# The main job: installs what is missing, builds Release and installs the plug-ins for this user:
# the VST3 into ~/.vst3, the LV2 bundle into ~/.lv2 and the standalone program into ~/.local/bin.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

build=build-release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVELL_TESTS=OFF -DQUORVELL_BENCH=OFF
cmake --build "$build" --target Quorvell_All

artefacts="$build/Quorvell_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.lv2" "$HOME/.local/bin"
rm -rf "$HOME/.vst3/Quorvell.vst3" "$HOME/.lv2/Quorvell.lv2"
cp -R "$artefacts/VST3/Quorvell.vst3" "$HOME/.vst3/"
cp -R "$artefacts/LV2/Quorvell.lv2" "$HOME/.lv2/"
install -m 755 "$artefacts/Standalone/Quorvell" "$HOME/.local/bin/Quorvell"

echo "Installed: $HOME/.vst3/Quorvell.vst3, $HOME/.lv2/Quorvell.lv2, $HOME/.local/bin/Quorvell"
