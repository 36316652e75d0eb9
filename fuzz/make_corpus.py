#!/usr/bin/env python3
"""Writes the binary seed inputs of the fuzz targets into fuzz/<lib>/corpus/:
profile databases laid out as the engine's test fixture writes them, score
matrix files, and compressed data in every form the decompressors read.

Usage: fuzz/make_corpus.py   (rewrites the seeds it owns, leaves others)
"""
import bz2
import gzip
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SCORE_MIN = -32768
MAGIC = {26: 7702, 28: 7703}


def put(lib, target, name, data):
    d = os.path.join(HERE, lib, "corpus", target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


def words(ws):
    return struct.pack("<%di" % len(ws), *ws)


# ---- profile databases ---------------------------------------------------

def consensus_profile(letters, alphabet, match=6, mismatch=-4):
    return [[match if c == l else mismatch for c in range(alphabet)] for l in letters]


def offsets(profiles):
    out = [0]
    for p in profiles:
        out.append(out[-1] + (len(p) + 1 if p else 0))
    return out


def rps_words(profiles, alphabet):
    ws = [MAGIC[alphabet], len(profiles)] + offsets(profiles)
    for p in profiles:
        if not p:
            continue
        for row in p:
            ws += row
        ws += [SCORE_MIN] * alphabet
    ws += [SCORE_MIN] * alphabet
    return ws


def freq_words(profiles, alphabet):
    """Ratio 2.0 at the consensus letter and 0.3 elsewhere, times 1e9."""
    ws = [MAGIC[alphabet], len(profiles)] + offsets(profiles)
    for p in profiles:
        if not p:
            continue
        for row in p:
            best = row.index(max(row))
            ws += [2000000000 if c == best else 300000000 for c in range(alphabet)]
        ws += [0] * alphabet
    ws += [0] * alphabet
    return ws


def aux_text(profiles, karlin_k=None, scale=1.0):
    ks = karlin_k if karlin_k is not None else [0.1] * len(profiles)
    lines = ["BLOSUM62", "11", "1", "0.0 0.0", "0 0", "%g" % scale]
    lines += ["%d %g" % (len(p), k) for p, k in zip(profiles, ks)]
    return ("\n".join(lines) + "\n").encode()


def word_cells(profiles, alphabet, threshold=11):
    """Hits of every word of three letters reaching the threshold, by cell."""
    cells = {}
    for i, p in enumerate(profiles):
        start = offsets(profiles)[i]
        for pos in range(len(p) - 2):
            for c0 in range(alphabet):
                for c1 in range(alphabet):
                    s01 = p[pos][c0] + p[pos + 1][c1]
                    if s01 + max(p[pos + 2]) < threshold:
                        continue
                    for c2 in range(alphabet):
                        if s01 + p[pos + 2][c2] >= threshold:
                            cells.setdefault((c0 << 10) | (c1 << 5) | c2, []).append(
                                start + pos + 2)
    return cells


LETTERS = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20]


def profile_db_seeds():
    one = [consensus_profile(LETTERS[:12], 28)]
    two = one + [consensus_profile(LETTERS[19:9:-1], 28)]
    query = bytes([3, 9, 21, 7] * 2 + LETTERS[1:12] + [5] + LETTERS[18:11:-1])

    def seed(flags, profiles, alphabet=28, aux=None, freq=True, q=query):
        rps = words(rps_words(profiles, alphabet))
        fr = words(freq_words(profiles, alphabet)) if freq else b""
        ax = aux if aux is not None else aux_text(profiles)
        # the target maps residues to 1 + byte % 24: store code - 1
        qb = bytes((c - 1) % 24 for c in q)
        return bytes([flags]) + struct.pack("<3H", len(rps), len(fr), len(ax)) + rps + fr + ax + qb

    put("tovin_core", "rps_profile_db", "one_profile", seed(0, one))
    put("tovin_core", "rps_profile_db", "one_profile_cbs", seed(1, one))
    put("tovin_core", "rps_profile_db", "two_profiles_cbs", seed(1, two))
    put("tovin_core", "rps_profile_db", "alphabet26",
        seed(0, [consensus_profile(LETTERS[:12], 26)], alphabet=26))
    put("tovin_core", "rps_profile_db", "scaled",
        seed(0, [[[8 * v for v in row] for row in one[0]]],
             aux=aux_text(one, scale=8.0)))
    put("tovin_core", "rps_profile_db", "k_short",
        seed(0, two, aux=aux_text(two, karlin_k=[0.1])))
    put("tovin_core", "rps_profile_db", "no_freq_cbs", seed(1, one, freq=False))
    put("tovin_core", "rps_profile_db", "aux_truncated", seed(0, one, aux=b"BLOSUM62 11 1 0.0\n"))
    put("tovin_core", "rps_profile_db", "empty_profile", seed(0, one + [[]] + one))


def rps_tables_seeds():
    """Header words, cell patches and overflow words of the lookup file,
    then the profile file, as the rps_tables target reads them."""
    for name, letters, repeat in [("consensus", LETTERS[:20], 1),
                                  ("overflow_run", [1, 1, 1, 1, 1, 1, 2], 1)]:
        profiles = [consensus_profile(letters, 28)]
        threshold = 11 if repeat == 1 else 15
        cells = word_cells(profiles, 28, threshold)
        overflow = []
        patches = b""
        for cell, hits in sorted(cells.items()):
            if len(hits) <= 3:
                body = [len(hits)] + hits + [0] * (3 - len(hits))
            else:
                body = [len(hits), hits[0], 4 * len(overflow), 0]
                overflow += hits[1:]
            patches += struct.pack("<H", cell) + words(body)
        header = [MAGIC[28], 0, 0, 0, len(overflow), 0, 0, 0, 36]
        data = (words(header) + bytes([len(cells)]) + struct.pack("<H", len(overflow))
                + patches + words(overflow) + words(rps_words(profiles, 28)))
        put("tovin_core", "rps_tables", name, data)


# ---- score matrices ------------------------------------------------------

def matrix_seeds():
    letters = "ARNDCQEGHILKMFPSTWYVBZX*"
    lines = ["# a small test matrix", "   " + "  ".join(letters)]
    for a in letters:
        row = []
        for b in letters:
            row.append(-4 if "*" in (a, b) else 5 if a == b else -1 if (a in "ILMV") == (b in "ILMV") else -2)
        lines.append(a + " " + " ".join("%2d" % v for v in row))
    put("tovin_core", "matrix_file", "protein", b"\x01" + ("\n".join(lines) + "\n").encode())
    small = ["   A  R  N", "A  4 -1 -2", "R -1  5  0", "N -2  0  6"]
    put("tovin_core", "matrix_file", "protein_partial", b"\x01" + ("\n".join(small) + "\n").encode())
    na = ["# nucleotide", "   A  C  G  T  N", "A  1 -3 -3 -3 -1", "C -3  1 -3 -3 -1",
          "G -3 -3  1 -3 -1", "T -3 -3 -3  1 -1", "N -1 -1 -1 -1 -1"]
    put("tovin_core", "matrix_file", "nucleotide", b"\x00" + ("\n".join(na) + "\n").encode())


# ---- compressed data -----------------------------------------------------

TEXT = b"The quick brown fox jumps over the lazy dog.\n" * 8


def gzip_member(data, name=None, comment=None, mtime=1700000000):
    flags = (8 if name else 0) | (16 if comment else 0)
    head = b"\x1f\x8b\x08" + bytes([flags]) + struct.pack("<I", mtime) + b"\x00\x03"
    if name:
        head += name + b"\x00"
    if comment:
        head += comment + b"\x00"
    c = zlib.compressobj(6, zlib.DEFLATED, -15)
    body = c.compress(data) + c.flush()
    return head + body + struct.pack("<II", zlib.crc32(data), len(data) & 0xffffffff)


def compressed_seeds():
    two = gzip_member(TEXT) + gzip_member(TEXT[:40])
    put("util_compress", "gzip_scan", "one_member", gzip_member(TEXT))
    put("util_compress", "gzip_scan", "two_members", two)
    put("util_compress", "gzip_scan", "named_member", gzip_member(TEXT, b"f.txt", b"note"))

    put("util_compress", "file_decompress", "gzip", b"\x00" + two)
    put("util_compress", "file_decompress", "gzip_info",
        b"\x01" + gzip_member(TEXT, b"file.txt", b"a comment"))
    put("util_compress", "file_decompress", "bzip2", b"\x02" + bz2.compress(TEXT))

    put("util_compress", "buffer_decompress", "zlib", zlib.compress(TEXT))
    put("util_compress", "buffer_decompress", "gzip", two)
    put("util_compress", "buffer_decompress", "bzip2", bz2.compress(TEXT))

    # first byte: method (0 gzip, 1 zlib, 2 bzip2) + 0x80 for transparent reading
    put("util_compress", "stream_decompress", "gzip", b"\x00" + two)
    put("util_compress", "stream_decompress", "zlib", b"\x01" + zlib.compress(TEXT))
    put("util_compress", "stream_decompress", "bzip2", b"\x02" + bz2.compress(TEXT))
    put("util_compress", "stream_decompress", "plain_transparent", b"\x80" + TEXT)

    def block(data):
        z = zlib.compress(data)
        return struct.pack(">II", len(z), len(data)) + z
    put("util_compress", "framed_reader", "two_blocks", b"ZIP\x00" + block(TEXT) + block(TEXT[:50]))
    put("util_compress", "framed_reader", "plain", TEXT[:100])


# ---- structured bytes ------------------------------------------------------

def raw_seeds():
    """Targets that read any bytes as parameters and residues: inputs long
    enough to reach their searches."""
    import random
    rng = random.Random(7702)

    def rnd(n, lo=0, hi=255):
        return bytes(rng.randint(lo, hi) for _ in range(n))
    query = rnd(60, 0, 3)
    put("tovin_core", "na_seeds", "word11", bytes([7, 0, 59, 0]) + query + query[10:50] + rnd(40, 0, 255))
    put("tovin_core", "na_seeds", "discontiguous", bytes([7, 3 | (1 << 2), 59, 0]) + query + rnd(64))
    put("tovin_core", "pssm_alignment", "three_rows", bytes([11, 3, 0x5a]) + rnd(64))
    put("tovin_core", "pssm_alignment", "gapped", bytes([20, 6, 0xff]) + rnd(150))
    put("tovin_core", "rps_rescale", "two_columns", bytes([28, 0, 30]) + rnd(30, 1, 20) + words(
        [rng.randint(-4, 6) for _ in range(28 * 2)]))
    put("tovin_core", "rps_rescale", "scaled", bytes([28, 2, 20]) + rnd(20, 1, 20) + words(
        [rng.randint(-40, 60) for _ in range(28 * 3)]))
    put("tovin_core", "seg", "low_complexity", bytes([12, 110, 125, 50]) + bytes([1] * 30) + rnd(60, 1, 20))
    put("tovin_core", "seg", "merge", bytes([8, 100, 120, 0x80 | 20]) + bytes([5, 5, 6] * 15) + rnd(30, 1, 20))


# ---- feature look-up files --------------------------------------------------

def feature_lookup_seeds():
    """One byte with the index record count and the maximum count, the index
    records, then the feature records."""
    def idx(name, offset):
        return name.encode().ljust(24, b"\0") + struct.pack("<I", offset)

    def feat(name, start, end, text):
        return name.encode().ljust(24, b"\0") + struct.pack("<II", start, end) + \
            text.encode().ljust(68, b"\0")
    chrom = [feat("gi|9", 0, 100, "gene A"), feat("gi|9", 100, 200, "gene B"),
             feat("gi|9", 250, 300, "gene C"), feat("gi|9", 400, 500, "gene D")]
    one = [feat("gi|1", 10, 20, "short")]
    put("readers", "feature_lookup", "two_ids",
        bytes([0x22]) + idx("gi|1", 0) + idx("gi|9", 100) + b"".join(one + chrom))
    put("readers", "feature_lookup", "max_one",
        bytes([0x11]) + idx("gi|9", 0) + b"".join(chrom))
    put("readers", "feature_lookup", "truncated",
        bytes([0x21]) + idx("gi|9", 0) + b"".join(chrom)[:-7])
    put("readers", "feature_lookup", "bad_offset",
        bytes([0x21]) + idx("gi|9", 0xFFFFFF00) + b"".join(chrom))


def gene_info_seeds():
    """The lengths of the four lookup files (16 bits each), the files, then
    the data file."""
    def two(recs):
        return b"".join(struct.pack("<ii", k, v) for k, v in sorted(recs, key=lambda r: r[0]))

    def four(recs):
        return b"".join(struct.pack("<iiii", *r) for r in sorted(recs, key=lambda r: r[0]))

    def seed(name, g2i, i2o, g2o, i2g, dat):
        put("gene_info_reader", "gene_files", name,
            struct.pack("<HHHH", len(g2i), len(i2o), len(g2o), len(i2g)) +
            g2i + i2o + g2o + i2g + dat)
    lines = [b"7\tSEVEN\tseven protein\tMus musculus\t3\n",
             b"3\tTHREE\tthree  spaced words\tHomo sapiens\t150\n",
             b"11\tELEVEN\t\tRattus\t0\n"]
    offs, at = {}, 0
    for line in lines:
        offs[int(line.split(b"\t")[0])] = at
        at += len(line)
    dat = b"".join(lines)
    g2i = two([(100, 7), (100, 3), (100, 7), (200, 11), (300, 42)])
    i2o = two(offs.items())
    g2o = two([(100, offs[7]), (100, offs[3]), (200, offs[11])])
    i2g = four([(3, 0, 31, 0), (3, 5, 32, 0), (7, 70, 71, 72)])
    seed("three_genes", g2i, i2o, g2o, i2g, dat)
    seed("bad_offsets", g2i, two([(3, -1), (7, 1 << 30), (11, 2)]),
         two([(100, 5), (200, at)]), i2g, dat)
    seed("short_files", g2i[:7], i2o[:20], b"", i2g[:15], dat)
    seed("bad_lines", g2i, i2o, g2o, i2g,
         b"7\tSEVEN\tx\n3\tA\tb\tD\t2\n11\tE\td\to\tlots\n")


# ---- window-masker unit-count statistics ----------------------------------
def istat_seeds():
    """The same counts (k = 3: AAC 200, CAC 7, CCC 50) in the four formats."""
    counts = {1: 200, 17: 7, 21: 50}
    w = lambda *a: struct.pack("<%dI" % len(a), *a)
    header = [b"##oformat:1.0.0", b"##windowmasker-statistics-algorithm-version:2.1.0",
              b"##parameters:unit=3 t_low=1 t_high=100", b"##note:seed"]
    body = b"".join(l + b"\0" for l in header)
    bin_header = w(3, len(body)) + body
    ascii = (b"# counts\n3\n" + b"".join(b"%x %d\n" % kv for kv in sorted(counts.items()))
             + b">t_threshold 40\n>t_extend 20\n>t_low 1\n>t_high 100\n")
    binary = w(0, 3) + b"".join(w(u, c) for u, c in sorted(counts.items())) + w(1, 20, 40, 100)
    cells, values, by_key = [0] * 16, [], {}
    for u, c in sorted(counts.items()):
        by_key.setdefault(u & 15, []).append((u >> 4, c))
    for key, units in sorted(by_key.items()):
        if len(units) == 1:
            cells[key] = (units[0][0] << 24) | (units[0][1] << 4) | 1
        else:
            cells[key] = (len(values) << 4) | len(units)
            values += [(r << 9) | c for r, c in units]
    oascii = (b"AAAA\n3\n%d 4 0 4\n1\n20\n40\n100\n" % len(values)
              + b"".join(b"%d\n" % c for c in cells) + b"".join(b"%d\n" % v for v in values))

    def obinary(fmt, bits):
        s = w(fmt, 3, len(values), 4, 0, 4, 1, 20, 40, 100)
        if fmt == 2:
            s += w(1 if bits else 0) + (w(1 << 21, 0) if bits else b"")
        return s + b"".join(w(c) for c in cells) + b"".join(struct.pack("<H", v) for v in values)

    seeds = {"ascii": ascii, "ascii_header": b"".join(l + b"\n" for l in header) + ascii,
             "binary": binary, "binary_header": bin_header + binary, "oascii": oascii,
             "obinary1": obinary(1, False), "obinary2": obinary(2, False),
             "obinary2_bits": obinary(2, True), "obinary_header": bin_header + obinary(2, True)}
    for name, data in seeds.items():
        put("winmask", "istat_factory", name, data)


if __name__ == "__main__":
    profile_db_seeds()
    rps_tables_seeds()
    matrix_seeds()
    compressed_seeds()
    raw_seeds()
    feature_lookup_seeds()
    gene_info_seeds()
    istat_seeds()
