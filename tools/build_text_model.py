#!/usr/bin/env python3
"""Builds the character bigram model that automatic repair uses to judge how
plausible a candidate text is, in any script.

The text is what Debian packages ship and may be passed on: the Debian
Reference in several languages (debian-reference-*: GPL-2+), and the message
catalogues of GNU and Debian tools in every language they carry (libc-l10n,
util-linux-locales, gnupg-l10n, coreutils, tar, apt, dpkg, ...: GPL/LGPL).
The shipped model holds only counts derived from them, no text. The script
fetches the packages itself (apt-get download, dpkg-deb -x into a scratch
folder), so nothing needs to be installed:

    python3 tools/build_text_model.py -o src/diagnose/model/text.bin

The build never runs this script.

Model: P(c | b) over Unicode code points with absolute discounting,
interpolated with the unigram and stored in backoff form. Below the bigrams
it backs off to P(class of c | class of b) P(c | its class) over coarse
character classes (see char_class; CharClass in src/diagnose/TextModel.cpp
must agree), so a pair never seen still follows the shape of text: an
accented capital before a symbol, a control anywhere, is rare. A line end is
the character U+000A. Costs are -ln p * 256 as 16-bit integers.

File layout (little-endian):
  "SKTM" u32 version=2 u32 nUni u32 nBi u16 unseenCost u16 nClasses
  nUni x (u32 codepoint, u16 cost, u16 backoff, u16 inClass, u16 pad)  sorted by codepoint
  nBi  x (u32 first, u32 second, u16 cost, u16 pad)  sorted by (first, second)
  nClasses x nClasses u16: -ln P(class | previous class)
  nClasses u16: the in-class cost of a character never seen
"""

import argparse
import collections
import glob
import gzip
import html
import math
import os
import re
import struct
import subprocess
import sys
import tempfile

PACKAGES = [
    "debian-reference-de", "debian-reference-es", "debian-reference-fr", "debian-reference-it",
    "debian-reference-pt", "debian-reference-zh-cn", "debian-reference-zh-tw",
    "debian-reference-ja", "debian-reference-en",
    "libc-l10n", "util-linux-locales", "gnupg-l10n", "coreutils", "tar", "apt", "dpkg",
    "gettext", "diffutils", "wget", "grep", "sed", "findutils", "bash", "e2fsprogs-l10n",
    # The toolkit catalogues reach the languages the others barely have
    # (Latvian, Lithuanian, Estonian, Greek, ...): LGPL.
    "libglib2.0-data", "libgtk-3-common",
]

BLOCK_TAGS = re.compile(r"<\s*/?\s*(p|div|br|li|tr|td|th|h[1-6]|pre|dt|dd|title|table|ul|ol|dl|blockquote|section)\b[^>]*>", re.I)


def html_lines(text):
    text = re.sub(r"<(script|style)\b.*?</\1\s*>", " ", text, flags=re.S | re.I)
    text = re.sub(r"<!--.*?-->", " ", text, flags=re.S)
    text = re.sub(r"(?<=[^\x00-\x7f])[ \t]*\n\s*(?=[^\x00-\x7f])", "", text)
    text = re.sub(r"\s*\n\s*", " ", text)
    text = BLOCK_TAGS.sub("\n", text)
    text = re.sub(r"<[^>]*>", "", text)
    return html.unescape(text).split("\n")


def mo_lines(path):
    import gettext
    try:
        with open(path, "rb") as f:
            catalog = gettext.GNUTranslations(f)._catalog
    except Exception:
        return []
    lines = []
    for key, value in catalog.items():
        if key:
            if isinstance(key, tuple):
                key = key[0]
            lines += key.split("\n") + value.split("\n")
    return lines


def fetch(work):
    debs = os.path.join(work, "debs")
    root = os.path.join(work, "root")
    os.makedirs(debs, exist_ok=True)
    os.makedirs(root, exist_ok=True)
    for p in PACKAGES:
        if not glob.glob(os.path.join(debs, p + "_*.deb")):
            subprocess.run(["apt-get", "download", p], cwd=debs, check=False)
    for deb in sorted(glob.glob(os.path.join(debs, "*.deb"))):
        subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
    return root


def collect(root):
    lines = []
    for path in sorted(glob.glob(os.path.join(root, "usr/share/locale/*/LC_MESSAGES/*.mo"))):
        lines += mo_lines(path)
    for path in sorted(glob.glob(os.path.join(root, "usr/share/debian-reference/*.html*"))
                       + glob.glob(os.path.join(root, "usr/share/doc/debian-reference-*/**/*.html*"),
                                   recursive=True)):
        data = open(path, "rb").read()
        if path.endswith(".gz"):
            data = gzip.decompress(data)
        lines += html_lines(data.decode("utf-8", errors="replace"))
    seen = set()
    out = []
    for line in lines:
        line = line.strip()
        if len(line) < 2 or line in seen or "\ufffd" in line:
            continue
        seen.add(line)
        out.append(line)
    return out


# (first, last, class): the first range that holds a code point gives its class.
# A no-break space stands where a space would.
CLASS_RANGES = [
    (0xA0, 0xA0, 1),
    (0x0A, 0x0A, 0), (0x09, 0x09, 1), (0x20, 0x20, 1), (0x30, 0x39, 2), (0x41, 0x5A, 3),
    (0x61, 0x7A, 4), (0x00, 0x1F, 6), (0x7F, 0x9F, 6), (0x21, 0x7E, 5),
    (0xD7, 0xD7, 7), (0xF7, 0xF7, 7), (0xA0, 0xBF, 7), (0xC0, 0xDE, 8), (0xDF, 0xFF, 9),
    (0x100, 0x24F, 10), (0x250, 0x36F, 11), (0x370, 0x3FF, 12), (0x400, 0x52F, 13),
    (0x530, 0x1FFF, 14), (0x2000, 0x206F, 15), (0x2070, 0x2FFF, 16), (0x3000, 0x303F, 17),
    (0x3040, 0x30FF, 18), (0x3400, 0x9FFF, 19), (0xAC00, 0xD7A3, 20), (0xFF00, 0xFFEF, 21),
    (0xFFFD, 0xFFFD, 22), (0xE000, 0xF8FF, 22),
]
N_CLASSES = 24  # 23: everything else


def char_class(cp):
    for lo, hi, k in CLASS_RANGES:
        if lo <= cp <= hi:
            return k
    return 23


def class_sizes():
    sizes = [0] * N_CLASSES
    seen = set()
    for lo, hi, k in CLASS_RANGES:
        for cp in range(lo, hi + 1):
            if cp not in seen:
                seen.add(cp)
                sizes[k] += 1
    sizes[23] = 0x110000 - len(seen)
    return sizes


def q(cost):
    return max(0, min(65535, int(round(cost * 256))))


def build(lines, out, min_bi, discount=0.75):
    uni = collections.Counter()
    bi = collections.Counter()
    for line in lines:
        prev = "\n"
        for ch in line + "\n":
            uni[ch] += 1
            bi[(prev, ch)] += 1
            prev = ch
    total = sum(uni.values())
    followers = collections.Counter()
    for (a, _b), n in bi.items():
        followers[a] += 1
    # Unigram with add-half smoothing; unseen characters get one shared floor.
    v = len(uni) + 20000
    p_uni = {c: (n + 0.5) / (total + 0.5 * v) for c, n in uni.items()}
    unseen = 0.5 / (total + 0.5 * v)
    kept = [(k, n) for k, n in bi.items() if n >= min_bi]
    class_n = [0] * N_CLASSES
    for c, n in uni.items():
        class_n[char_class(ord(c))] += n
    trans = [[0] * N_CLASSES for _ in range(N_CLASSES)]
    for (a, b), n in bi.items():
        trans[char_class(ord(a))][char_class(ord(b))] += n
    uni_rows = []
    for c in sorted(uni, key=ord):
        bow = discount * followers[c] / uni[c] if uni[c] else 1.0
        k = char_class(ord(c))
        in_class = (uni[c] + 0.5) / (class_n[k] + 0.5 * 8)
        uni_rows.append((ord(c), q(-math.log(p_uni[c])), q(-math.log(max(bow, 1e-9))),
                         q(-math.log(min(in_class, 1.0)))))
    bi_rows = []
    for (a, b), n in kept:
        p = (n - discount) / uni[a] + discount * followers[a] / uni[a] * p_uni[b]
        bi_rows.append((ord(a), ord(b), q(-math.log(p))))
    bi_rows.sort()
    sizes = class_sizes()
    with open(out, "wb") as f:
        f.write(b"SKTM" + struct.pack("<IIIHH", 2, len(uni_rows), len(bi_rows), q(-math.log(unseen)), N_CLASSES))
        for cp, cost, bow, in_class in uni_rows:
            f.write(struct.pack("<IHHHH", cp, cost, bow, in_class, 0))
        for a, b, cost in bi_rows:
            f.write(struct.pack("<IIHH", a, b, cost, 0))
        for k in range(N_CLASSES):
            row = trans[k]
            total_k = sum(row)
            for j in range(N_CLASSES):
                f.write(struct.pack("<H", q(-math.log((row[j] + 0.1) / (total_k + 0.1 * N_CLASSES)))))
        for k in range(N_CLASSES):
            unseen_in = 0.5 / (class_n[k] + 0.5 * max(sizes[k], 1))
            f.write(struct.pack("<H", q(-math.log(unseen_in))))
    print(f"{len(lines)} lines, {total} chars, {len(uni_rows)} unigrams, {len(bi_rows)} bigrams", file=sys.stderr)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("-o", "--output", required=True)
    ap.add_argument("--work", default=os.path.join(tempfile.gettempdir(), "skarvel-text-model"))
    ap.add_argument("--min-bigram", type=int, default=3)
    args = ap.parse_args()
    root = fetch(args.work)
    build(collect(root), args.output, args.min_bigram)


if __name__ == "__main__":
    main()
