#!/usr/bin/env bash
# The real GFF, GTF, GFF3, VCF, BED and wiggle samples the annotation-reader
# tests read:
# installs the Debian test-data packages when missing (as root) and unpacks
# three more packages into <build dir>/annot_samples without their R and
# Python dependencies.
# Usage: scripts/annotation_samples.sh <build dir>
set -euo pipefail
dir=${1:?usage: $0 <build dir>}
need=()
for p in bedtools-test samtools-test htslib-test python-pysam-tests; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: ${need[*]} (run as root to install them)" >&2
    exit 1
  fi
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}"
fi
out="$dir/annot_samples"
mkdir -p "$out/debs"
for p in r-bioc-rtracklayer python3-gffutils python3-pybedtools bedops; do
  if ! ls "$out/debs/${p}_"*.deb >/dev/null 2>&1; then
    (cd "$out/debs" && apt-get download -qq "$p")
  fi
  dpkg -x "$out/debs/${p}_"*.deb "$out"
done
