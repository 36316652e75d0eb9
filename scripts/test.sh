#!/usr/bin/env bash
# Installs what is missing (Debian, as root), builds with every core and runs all tests.
# Usage: scripts/test.sh [release|asan|tsan|clang]
#   release  optimised build (build/)
#   asan     address and undefined-behaviour sanitizers (build-asan/)
#   tsan     thread sanitizer (build-tsan/)
#   clang    optimised build with clang (build-clang/)
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-release}

need=()
pkgs=(cmake ninja-build g++ libgtest-dev libgmock-dev zlib1g-dev libbz2-dev libmbedtls-dev uap-core
      bedtools-test lighttpd lld)
if [ "$preset" = clang ]; then pkgs+=(clang); fi
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: ${need[*]} (run as root to install them)" >&2
    exit 1
  fi
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
fi

case "$preset" in
  release) dir=build ;;
  asan) dir=build-asan ;;
  tsan) dir=build-tsan
        # A race report fails the test that shows it.
        export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1 second_deadlock_stack=1}" ;;
  clang) dir=build-clang ;;
  *) echo "unknown build: $preset (release, asan, tsan or clang)" >&2; exit 2 ;;
esac
cmake --preset "$preset" >/dev/null
cmake --build "$dir" -j "$(nproc)"
# The annotation readers' tests read real samples from Debian packages.
scripts/annotation_samples.sh "$dir"
ctest --test-dir "$dir" -j "$(nproc)" --output-on-failure
