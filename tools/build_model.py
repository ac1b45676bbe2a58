#!/usr/bin/env python3
"""Builds the character trigram model that recovers Japanese text whose high
bits a 7-bit mail path stripped.

The text is Japanese that Debian packages ship and that may be passed on:
documentation (debian-reference-ja, developers-reference-ja, debian-edu-doc-ja,
aptitude-doc-ja, maint-guide-ja: GPL-2+; debian-faq-ja: verbatim copying and
modified versions under the same notice; debian-policy-ja: GPL-2+ and BSD;
libreoffice-help-ja: MPL-2.0; gimp-help-ja: GFDL-1.2+ without invariant
sections), the Japanese manual pages that dpkg, apt, man-db, debhelper, po4a
and a few others ship themselves, the Japanese message catalogues of GNU and
Debian tools (GPL/LGPL), and the words of mecab-ipadic (BSD-3-Clause with
the ICOT term) minus proper names. The shipped model holds only counts
derived from them, no text. Install them first with

    apt-get install debian-reference-ja debian-faq-ja developers-reference-ja \
        debian-policy-ja debian-edu-doc-ja aptitude-doc-ja maint-guide-ja \
        libreoffice-help-ja gimp-help-ja dpkg apt man-db debianutils \
        base-passwd coreutils binutils-common libc-l10n gettext tar make \
        diffutils wget gnupg-l10n dpkg-dev debhelper po4a mecab-ipadic

then run, from the repository's root,

    python3 tools/build_model.py -o src/recover/model/ja.bin \
        --exclude ../shared/corpus/ja_dev_utf8.txt

--exclude keeps every sentence of the evaluation texts out of the training
text (also where one sits inside a longer line), so figures measured on them
are fair. With the package versions of Debian 12 this rebuilds the committed
model byte for byte. The build itself never runs this script.

Characters are numbered independently of the byte encoding, so the one model
serves EUC-JP and Shift_JIS alike (see CharId in src/recover/CharModel.h):
  0..127     ASCII
  128..191   half-width katakana, 128 + (byte - 0xA0)
  256..9091  JIS X 0208, 256 + (row - 1) * 94 + (cell - 1)
  9092       any JIS X 0212 character
  9093       a byte that forms no character

The model is interpolated Kneser-Ney with three discounts per order, stored
in backoff form: a seen n-gram keeps its interpolated probability, an unseen
one takes its context's weight times the next lower order. Below the bigrams
it backs off to a trigram over coarse character classes (ASCII letter,
digit, hiragana, kanji, ...) times the character's share of its class, so a
pair never seen still follows the shape of the text around it.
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
import sys

SOURCES = [
    # (package, glob, kind); one form of each document, so nothing counts twice
    ("debian-reference-ja", "/usr/share/debian-reference/*.ja.html", "html"),
    ("debian-faq-ja", "/usr/share/doc/debian/FAQ/ja/*.ja.html", "html"),
    ("developers-reference-ja", "/usr/share/developers-reference/ja/*.html", "html"),
    ("debian-policy-ja", "/usr/share/doc/debian-policy/ja/policy.html/*.html", "html"),
    ("debian-edu-doc-ja", "/usr/share/doc/debian-edu-doc-ja/debian-edu-bookworm-manual.html", "html"),
    ("aptitude-doc-ja", "/usr/share/doc/aptitude/html/ja/*.html", "html"),
    ("maint-guide-ja", "/usr/share/doc/maint-guide-ja/html/*.html", "html"),
    ("libreoffice-help-ja", "/usr/share/libreoffice/help/ja/**/*.html", "html"),
    ("gimp-help-ja", "/usr/share/gimp/2.0/help/ja/**/*.html", "html"),
    # Japanese manual pages that programs ship themselves (not the separate
    # translation collection): they teach the model roff's escapes.
    ("manual pages", "/usr/share/man/ja/man*/*.gz", "man"),
    # Message catalogues: usage texts and messages, mixing ASCII and Japanese.
    ("coreutils", "/usr/share/locale/ja/LC_MESSAGES/coreutils.mo", "mo"),
    ("binutils-common", "/usr/share/locale/ja/LC_MESSAGES/b*.mo", "mo"),
    ("binutils-common", "/usr/share/locale/ja/LC_MESSAGES/ld.mo", "mo"),
    ("binutils-common", "/usr/share/locale/ja/LC_MESSAGES/gas.mo", "mo"),
    ("dpkg", "/usr/share/locale/ja/LC_MESSAGES/dpkg*.mo", "mo"),
    ("apt", "/usr/share/locale/ja/LC_MESSAGES/apt.mo", "mo"),
    ("libc-l10n", "/usr/share/locale/ja/LC_MESSAGES/libc.mo", "mo"),
    ("gettext", "/usr/share/locale/ja/LC_MESSAGES/gettext-*.mo", "mo"),
    ("tar", "/usr/share/locale/ja/LC_MESSAGES/tar.mo", "mo"),
    ("make", "/usr/share/locale/ja/LC_MESSAGES/make.mo", "mo"),
    ("diffutils", "/usr/share/locale/ja/LC_MESSAGES/diffutils.mo", "mo"),
    ("wget", "/usr/share/locale/ja/LC_MESSAGES/wget.mo", "mo"),
    ("gnupg-l10n", "/usr/share/locale/ja/LC_MESSAGES/gnupg2.mo", "mo"),
]
# Words of a morphological dictionary (BSD-3-Clause with the ICOT term): they
# add the pairs of characters inside words that the documents never use. Only
# their insides count, not where lines start or end. Proper names are left out:
# their rare characters would outweigh common words.
DICTIONARY = ("mecab-ipadic", "/usr/share/mecab/dic/ipadic/*.csv")
DICTIONARY_SKIP = ("Noun.name", "Noun.place", "Noun.org", "Noun.proper", "Symbol")

# Only these packages' manual pages are read from /usr/share/man/ja.
MAN_PACKAGES = ("dpkg", "dpkg-dev", "apt", "man-db", "debianutils", "base-passwd", "debhelper", "po4a")

NUM_ASCII = 128
KANA_BASE = 128
JIS_BASE = 256
JIS0212_ID = JIS_BASE + 94 * 94
INVALID_ID = JIS0212_ID + 1
VOCAB = INVALID_ID + 1
NEWLINE = 10
QSCALE = 1000.0  # stored values are -ln(p) * QSCALE
QMAX = 65535

MAGIC = b"SKLM"
VERSION = 1


def read_file(path):
    data = open(path, "rb").read()
    if path.endswith(".gz"):
        data = gzip.decompress(data)
    return data.decode("utf-8", errors="replace")


BLOCK_TAGS = re.compile(r"<\s*/?\s*(p|div|br|li|tr|td|th|h[1-6]|pre|dt|dd|title|table|ul|ol|dl|blockquote|section)\b[^>]*>", re.I)


def html_lines(text):
    text = re.sub(r"<(script|style)\b.*?</\1\s*>", " ", text, flags=re.S | re.I)
    text = re.sub(r"<!--.*?-->", " ", text, flags=re.S)
    # Source lines wrap inside paragraphs; a break between two Japanese
    # characters is no space in the text.
    text = re.sub(r"(?<=[^\x00-\x7f])[ \t]*\n\s*(?=[^\x00-\x7f])", "", text)
    text = re.sub(r"\s*\n\s*", " ", text)
    text = BLOCK_TAGS.sub("\n", text)
    text = re.sub(r"<[^>]*>", "", text)
    return html.unescape(text).split("\n")


def has_japanese(line):
    return any(ord(ch) >= 0x3000 for ch in line)


def sentences(lines):
    """Whitespace-tidied lines that hold some Japanese."""
    for line in lines:
        line = re.sub(r"\s+", " ", line).strip()
        if line and has_japanese(line):
            yield line


def char_id(ch):
    """The character's number, or None when neither Japanese encoding holds it."""
    o = ord(ch)
    if o < 0x80:
        return o
    for codec in ("euc_jp", "cp932"):
        try:
            b = ch.encode(codec)
        except UnicodeEncodeError:
            continue
        if codec == "euc_jp":
            if len(b) == 2 and b[0] == 0x8E:
                return KANA_BASE + b[1] - 0xA0
            if len(b) == 3 and b[0] == 0x8F:
                return JIS0212_ID
            if len(b) == 2:
                return JIS_BASE + (b[0] - 0xA1) * 94 + (b[1] - 0xA1)
        else:
            if len(b) == 1 and 0xA1 <= b[0] <= 0xDF:
                return KANA_BASE + b[0] - 0xA0
            if len(b) == 2 and (0x81 <= b[0] <= 0x9F or 0xE0 <= b[0] <= 0xEF):
                s1, s2 = b
                row = ((s1 - 0x81) if s1 <= 0x9F else (s1 - 0xC1)) * 2 + 1
                if s2 >= 0x9F:
                    row += 1
                    cell = s2 - 0x9E
                else:
                    cell = s2 - 0x3F - (1 if s2 >= 0x80 else 0)
                return JIS_BASE + (row - 1) * 94 + (cell - 1)
    return None


def man_pages():
    import subprocess
    paths = []
    for package in MAN_PACKAGES:
        try:
            listing = subprocess.run(["dpkg", "-L", package], capture_output=True, text=True).stdout
        except OSError:
            continue
        paths += [p for p in listing.split("\n") if "/man/ja/" in p and p.endswith(".gz")]
    return sorted(set(paths))


def mo_lines(path):
    import gettext
    with open(path, "rb") as f:
        catalog = gettext.GNUTranslations(f)._catalog
    lines = []
    for key, value in catalog.items():
        if key:  # the empty key holds the catalogue's header
            lines += value.split("\n")
    return lines


def collect(exclude):
    lines = []
    seen = set()
    used = collections.Counter()
    for package, pattern, kind in SOURCES:
        paths = man_pages() if kind == "man" else sorted(glob.glob(pattern, recursive=True))
        for path in paths:
            if kind == "mo":
                raw = mo_lines(path)
            else:
                text = read_file(path)
                raw = html_lines(text) if kind == "html" else text.split("\n")
            for s in sentences(raw):
                if s in seen or s in exclude or any(x in s for x in exclude_long(exclude)):
                    continue
                seen.add(s)
                lines.append(s)
                used[package] += len(s)
    return lines, used


_long_cache = {}


def exclude_long(exclude):
    # Dev sentences of some length are also removed where they sit inside a
    # longer training line; short ones would remove too much by chance.
    key = id(exclude)
    if key not in _long_cache:
        _long_cache[key] = [x for x in exclude if len(x) >= 12]
    return _long_cache[key]


def dictionary_words():
    words = set()
    for path in sorted(glob.glob(DICTIONARY[1])):
        if any(os.path.basename(path).startswith(x + ".") for x in DICTIONARY_SKIP):
            continue
        for line in open(path, "rb").read().decode("euc_jp", errors="replace").splitlines():
            word = line.split(",", 1)[0]
            if len(word) >= 2 and has_japanese(word):
                words.add(word)
    return sorted(words)


def wrapped(lines, width):
    """Mail and manual pages break long lines anywhere, also inside words;
    every other long line is broken so, so the model expects it."""
    out = []
    for i, s in enumerate(lines):
        if width and i % 2 and len(s) > width:
            out += [s[j:j + width] for j in range(0, len(s), width)]
        else:
            out.append(s)
    return out


def encode_lines(lines):
    seqs = []
    for s in lines:
        ids = [c for c in (char_id(ch) for ch in s) if c is not None]
        if ids:
            seqs.append(ids)
    return seqs


def discounts(counts):
    n = collections.Counter(min(c, 4) for c in counts.values())
    n1, n2, n3, n4 = (max(n[i], 1) for i in (1, 2, 3, 4))
    y = n1 / (n1 + 2 * n2)
    return (0.0, max(1 - 2 * y * n2 / n1, 0.05), max(2 - 3 * y * n3 / n2, 0.05), max(3 - 4 * y * n4 / n3, 0.05))


def build(seqs, words, min_tri):
    tri = collections.Counter()
    for ids in seqs:
        ctx = [NEWLINE, NEWLINE] + ids + [NEWLINE]
        for i in range(2, len(ctx)):
            tri[(ctx[i - 2], ctx[i - 1], ctx[i])] += 1
    for ids in words:
        for i in range(2, len(ids)):
            tri[(ids[i - 2], ids[i - 1], ids[i])] += 1
    # Kneser-Ney lower orders count distinct left contexts, except where the
    # left context is the line start, which has none.
    bi_cont = collections.Counter()
    for (a, b, c) in tri:
        bi_cont[(b, c)] += 1
    uni_cont = collections.Counter()
    for (b, c) in bi_cont:
        uni_cont[c] += 1

    def layer(counts):
        """Per context: total, number of followers with count 1, 2, 3+."""
        d = discounts(counts)
        ctx_tot = collections.Counter()
        ctx_n = collections.defaultdict(lambda: [0, 0, 0])
        for key, c in counts.items():
            ctx_tot[key[:-1]] += c
            ctx_n[key[:-1]][min(c, 3) - 1] += 1
        return d, ctx_tot, ctx_n

    # unigram: continuation counts interpolated with the uniform distribution
    d1, tot1, n1 = layer({(c,): v for c, v in uni_cont.items()})
    total = tot1[()]
    g = (d1[1] * n1[()][0] + d1[2] * n1[()][1] + d1[3] * n1[()][2]) / total
    p_uni = [g / VOCAB] * VOCAB
    for c, v in uni_cont.items():
        p_uni[c] += (v - d1[min(v, 3)]) / total

    d2, tot2, n2 = layer(bi_cont)
    gamma2 = {}
    p_bi = {}
    for b, t in tot2.items():
        m = n2[b]
        gamma2[b[0]] = (d2[1] * m[0] + d2[2] * m[1] + d2[3] * m[2]) / t
    for (b, c), v in bi_cont.items():
        p_bi[(b, c)] = (v - d2[min(v, 3)]) / tot2[(b,)] + gamma2[b] * p_uni[c]

    d3, tot3, n3 = layer(tri)
    gamma3 = {}
    for ab, t in tot3.items():
        m = n3[ab]
        gamma3[ab] = (d3[1] * m[0] + d3[2] * m[1] + d3[3] * m[2]) / t
    p_tri = {}
    for (a, b, c), v in tri.items():
        if v < min_tri:
            continue
        p_tri[(a, b, c)] = (v - d3[min(v, 3)]) / tot3[(a, b)] + gamma3[(a, b)] * p_bi_of(p_bi, gamma2, p_uni, b, c)

    # The backoff weight of a context must bring the mass of the n-grams it
    # no longer stores back to one; with pruning, recompute it from what stays.
    bow3 = {}
    kept = collections.defaultdict(list)
    for (a, b, c) in p_tri:
        kept[(a, b)].append(c)
    for ab, cs in kept.items():
        num = 1.0 - sum(p_tri[ab + (c,)] for c in cs)
        den = 1.0 - sum(p_bi_of(p_bi, gamma2, p_uni, ab[1], c) for c in cs)
        bow3[ab] = max(num, 1e-9) / max(den, 1e-9)
        # the line-start context is no bigram of the text; it needs a row
        # to hold its weight all the same
        if ab not in p_bi:
            p_bi[ab] = p_bi_of(p_bi, gamma2, p_uni, ab[0], ab[1])
    return p_uni, p_bi, gamma2, p_tri, bow3


def p_bi_of(p_bi, gamma2, p_uni, b, c):
    v = p_bi.get((b, c))
    if v is not None:
        return v
    return gamma2.get(b, 1.0) * p_uni[c]


NUM_CLASSES = 19


def char_class(c):
    """Coarse class of a character; unseen pairs of characters back off to
    how likely their classes are to follow each other."""
    if c == NEWLINE:
        return 0
    if c < NUM_ASCII:
        ch = chr(c)
        if ch == " ":
            return 1
        if ch.isdigit():
            return 2
        if ch.isupper():
            return 3
        if ch.islower():
            return 4
        if ch in "()[]{}<>":
            return 5
        if ch in "\"'`":
            return 6
        if ch in ".,:;!?":
            return 7
        return 8 if 0x20 < c < 0x7F else 9
    if c < JIS_BASE:
        return 10
    if c >= JIS0212_ID:
        return 18
    row, cell = (c - JIS_BASE) // 94 + 1, (c - JIS_BASE) % 94 + 1
    if row == 1 and cell == 1:
        return 1
    if row == 4:
        return 11
    if row == 5 or (row == 1 and cell == 28):
        return 12
    if row == 1 and 2 <= cell <= 5:
        return 13
    if row == 1 and 42 <= cell <= 59:
        return 14
    if row == 3:
        return 16
    if row >= 16:
        return 17
    return 15 if row <= 8 else 18


def class_model(seqs, p_uni):
    k = NUM_CLASSES
    n3 = collections.Counter()
    n2 = collections.Counter()
    n1 = collections.Counter()
    for ids in seqs:
        cls = [0, 0] + [char_class(c) for c in ids] + [0]
        for i in range(2, len(cls)):
            n3[(cls[i - 2], cls[i - 1], cls[i])] += 1
            n2[(cls[i - 1], cls[i])] += 1
            n1[cls[i]] += 1
    total = sum(n1.values())
    c2 = collections.Counter()
    for (a, b), v in n2.items():
        c2[a] += v
    c3 = collections.Counter()
    for (a, b, c), v in n3.items():
        c3[(a, b)] += v
    beta = float(k)
    p1 = [(n1[c] + 1) / (total + k) for c in range(k)]
    p2 = {(b, c): (n2[(b, c)] + beta * p1[c]) / (c2[b] + beta) for b in range(k) for c in range(k)}
    p3 = [[[(n3[(a, b, c)] + beta * p2[(b, c)]) / (c3[(a, b)] + beta) for c in range(k)]
           for b in range(k)] for a in range(k)]
    mass = [0.0] * k
    for c in range(VOCAB):
        mass[char_class(c)] += p_uni[c]
    return p3, mass


def q(p):
    return min(QMAX, max(0, int(round(-math.log(p) * QSCALE))))


def write_model(path, p_uni, p_bi, gamma2, p_tri, bow3, p3, mass):
    bigrams = sorted(p_bi)
    bindex = {k: i for i, k in enumerate(bigrams)}
    # every trigram context must be a stored bigram so its weight has a home
    for ab in bow3:
        assert ab in bindex
    tris = sorted(p_tri, key=lambda k: (bindex[(k[0], k[1])], k[2]))
    out = bytearray()
    out += MAGIC + struct.pack("<IIII", VERSION, VOCAB, len(bigrams), len(tris))
    out += struct.pack("<%dH" % VOCAB, *(q(p) for p in p_uni))
    out += struct.pack("<%dH" % VOCAB, *(q(gamma2.get(b, 1.0)) for b in range(VOCAB)))
    # bigrams: row start per first character, then (second, -ln p, -ln bow)
    starts = [0] * (VOCAB + 1)
    for (b, c) in bigrams:
        starts[b + 1] += 1
    for i in range(VOCAB):
        starts[i + 1] += starts[i]
    out += struct.pack("<%dI" % (VOCAB + 1), *starts)
    out += struct.pack("<%dH" % len(bigrams), *(c for (_, c) in bigrams))
    out += struct.pack("<%dH" % len(bigrams), *(q(p_bi[k]) for k in bigrams))
    out += struct.pack("<%dH" % len(bigrams), *(q(bow3.get(k, 1.0)) for k in bigrams))
    # trigrams: row start per bigram
    tstarts = [0] * (len(bigrams) + 1)
    for (a, b, c) in tris:
        tstarts[bindex[(a, b)] + 1] += 1
    for i in range(len(bigrams)):
        tstarts[i + 1] += tstarts[i]
    out += struct.pack("<%dI" % (len(bigrams) + 1), *tstarts)
    out += struct.pack("<%dH" % len(tris), *(k[2] for k in tris))
    out += struct.pack("<%dH" % len(tris), *(q(p_tri[k]) for k in tris))
    # class trigram: P(class | class class), and each class's unigram mass
    k = NUM_CLASSES
    out += struct.pack("<I", k)
    out += struct.pack("<%dH" % VOCAB, *(char_class(c) for c in range(VOCAB)))
    out += struct.pack("<%dH" % (k * k * k), *(q(p3[a][b][c]) for a in range(k) for b in range(k) for c in range(k)))
    out += struct.pack("<%dH" % k, *(q(max(m, 1e-30)) for m in mass))
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "wb") as f:
        f.write(out)
    return len(out), len(bigrams), len(tris)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("-o", "--output", required=True)
    ap.add_argument("--min-trigram", type=int, default=1, help="drop trigrams seen fewer times")
    ap.add_argument("--extra", action="append", default=[], help="more UTF-8 text files, one sentence a line")
    ap.add_argument("--exclude", action="append", default=[], help="UTF-8 files whose lines must not be trained on")
    ap.add_argument("--wrap", type=int, default=36, help="width at which every other long line is broken")
    ap.add_argument("--no-dictionary", action="store_true", help="leave the dictionary's words out")
    ap.add_argument("--dump-text", help="write the training sentences here")
    args = ap.parse_args()

    exclude = set()
    for path in args.exclude:
        for line in read_file(path).splitlines():
            line = re.sub(r"\s+", " ", line).strip()
            if line:
                exclude.add(line)
    lines, used = collect(exclude)
    for path in args.extra:
        for s in sentences(read_file(path).split("\n")):
            if s not in exclude and not any(x in s for x in exclude_long(exclude)):
                lines.append(s)
                used[os.path.basename(path)] += len(s)
    if not lines:
        sys.exit("no training text found: install the packages named at the top of this script")
    if args.dump_text:
        with open(args.dump_text, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
    seqs = encode_lines(wrapped(lines, args.wrap))
    words = encode_lines(dictionary_words()) if not args.no_dictionary else []
    if words:
        print(f"{DICTIONARY[0]}: {len(words)} words", file=sys.stderr)
    p_uni, p_bi, gamma2, p_tri, bow3 = build(seqs, words, args.min_trigram)
    p3, mass = class_model(seqs, p_uni)
    size, nbi, ntri = write_model(args.output, p_uni, p_bi, gamma2, p_tri, bow3, p3, mass)
    for package, n in sorted(used.items()):
        print(f"{package}: {n} characters", file=sys.stderr)
    print(f"{len(seqs)} lines, {sum(map(len, seqs))} characters, {nbi} bigrams, {ntri} trigrams, {size} bytes",
          file=sys.stderr)


if __name__ == "__main__":
    main()
