#!/bin/sh
# Rebuilds src/graphics/embedded_images_data.cpp from the generator. Usage (from anywhere):
#   tools/embedded_images/regenerate.sh [<bold sans font file>]
set -eu
cd "$(dirname "$0")/../.."
scripts/build release embedded_images_gen
build/release/tools/embedded_images/embedded_images_gen src/graphics/embedded_images_data.cpp "$@"
