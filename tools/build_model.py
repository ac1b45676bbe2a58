#!/usr/bin/env python3
"""Builds the character trigram model that recovers Japanese text whose high
bits a 7-bit mail path stripped; with --script, the model of another script
(ko, zh_cn, zh_tw, ru, latin) from the packages named in SCRIPTS below,
unpacked under --root (README.md, "Recovery models", has the commands).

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
import subprocess
import sys
import tempfile
import textwrap
import unicodedata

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


def html_lines(text, cjk=True):
    text = re.sub(r"<(script|style)\b.*?</\1\s*>", " ", text, flags=re.S | re.I)
    text = re.sub(r"<!--.*?-->", " ", text, flags=re.S)
    # Source lines wrap inside paragraphs; a break between two Japanese (or
    # Chinese, Korean) characters is no space in the text.
    if cjk:
        text = re.sub(r"(?<=[^\x00-\x7f])[ \t]*\n\s*(?=[^\x00-\x7f])", "", text)
    text = re.sub(r"\s*\n\s*", " ", text)
    text = BLOCK_TAGS.sub("\n", text)
    text = re.sub(r"<[^>]*>", "", text)
    return html.unescape(text).split("\n")


# Mallard help pages: the elements that hold a paragraph's worth of text, and
# the page's <info>, which holds credits, dates and links rather than prose.
PAGE_BLOCK_TAGS = re.compile(r"<\s*/?\s*(p|title|desc|item|td|th|tr|note|steps|terms|list|code|screen|"
                             r"example|quote|cite|figure|media|section|synopsis|comment)\b[^>]*>", re.I)


def page_lines(text, cjk=True):
    text = re.sub(r"<info\b.*?</info\s*>", " ", text, flags=re.S | re.I)
    text = PAGE_BLOCK_TAGS.sub("<p>", text)
    return html_lines(text, cjk)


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


def man_pages(packages, languages):
    """The manual pages in these languages that these installed packages ship."""
    paths = []
    for package in packages:
        try:
            listing = subprocess.run(["dpkg", "-L", package], capture_output=True, text=True).stdout
        except OSError:
            continue
        paths += [p for p in listing.split("\n")
                  if any(f"/man/{lang}/" in p for lang in languages) and p.endswith(".gz")]
    return sorted(set(paths))


def mo_lines(path):
    import gettext
    with open(path, "rb") as f:
        try:
            catalog = gettext.GNUTranslations(f)._catalog
        except Exception:  # a catalogue with a malformed header
            return []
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
        paths = man_pages(MAN_PACKAGES, ["ja"]) if kind == "man" else sorted(glob.glob(pattern, recursive=True))
        for path in paths:
            if kind == "mo":
                raw = mo_lines(path)
            else:
                text = read_file(path)
                raw = html_lines(text) if kind == "html" else text.split("\n")
            for s in sentences(raw):
                if s in seen or excluded(s, exclude):
                    continue
                seen.add(s)
                lines.append(s)
                used[package] += len(s)
    return lines, used


_long_cache = {}


def excluded(s, exclude):
    """Whether s is an evaluation sentence or holds one of some length (short
    ones would remove too much by chance)."""
    if s in exclude:
        return True
    key = id(exclude)
    if key not in _long_cache:
        heads = collections.defaultdict(list)
        for x in exclude:
            if len(x) >= 12:
                heads[x[:12]].append(x)
        _long_cache[key] = heads
    heads = _long_cache[key]
    if not heads:
        return False
    for i in range(len(s) - 11):
        for x in heads.get(s[i:i + 12], ()):
            if s.startswith(x, i):
                return True
    return False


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
    # A word's first pair follows whatever ended the word before it: one
    # left context more. Without it the first pair of every word, and with
    # it every word of two characters (most kanji compounds), would count
    # for nothing. After how many characters each one is seen stays the
    # text's: counted there too, the words would crowd the rarer characters
    # (秒) out of the pairs the text never showed.
    for ids in set(tuple(w[:2]) for w in words if len(w) >= 2):
        bi_cont[ids] += 1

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
DEFINED = None  # Japanese: the readings come from the repair tools instead
LEXICON = None  # sorted hashes of the words of alphabetic scripts
PAIRS = None  # counts of neighbouring words, where one is ambiguous when stripped
ENDINGS = None  # counts of the last letters of words, for the words never seen
FOLD = None  # each character's lower-case form, for the words
LETTER_CLASSES = (3, 4, 10, 11, 14)


def word_hash(ids):
    """FNV-1a over the characters' numbers, as the recovery computes it."""
    h = 2166136261
    for c in ids:
        h = ((h ^ c) * 16777619) & 0xFFFFFFFF
    return h


def lexicon(seqs, min_count, min_length=2):
    """Words (runs of two letters or more) seen at least min_count times,
    in lower case. A character model of three cannot tell "utilisée" from
    "utilisie" or "PID" from "пид"; a word that was seen can, and seen in
    running text it is known in a heading's capitals too ("LÉGALE")."""
    counts = collections.Counter(word_hash(w) for ids in seqs for w in line_words(ids, min_length))
    return {h: n for h, n in counts.items() if n >= min_count}


def line_words(ids, min_length):
    """The words of a line, each as its folded characters."""
    words, word = [], []
    for c in ids + [NEWLINE]:
        if char_class(c) in LETTER_CLASSES:
            word.append(FOLD[c])
            continue
        if len(word) >= min_length:
            words.append(word)
        word = []
    return words


def pair_hash(a, b):
    """A pair of words' hashes in one, as the recovery computes it."""
    return ((((a * 16777619) & 0xFFFFFFFF) ^ b) * 16777619) & 0xFFFFFFFF


def word_pairs(seqs, lexicon, min_count=2):
    """Counts of the pairs of neighbouring words in which one word is spelt
    like another once both are stripped ("esta" and "está", "mas" and
    "más"): only the words around them tell which was meant."""
    by_stripped = collections.defaultdict(set)
    lines = [line_words(ids, 2) for ids in seqs]
    for words in lines:
        for w in words:
            by_stripped[tuple(FOLD[c & 0x7F] for c in w)].add(word_hash(w))
    ambiguous = set()
    for hashes in by_stripped.values():
        known = [h for h in hashes if lexicon.get(h, 0) >= min_count]
        if len(known) > 1:
            ambiguous.update(known)
    counts = collections.Counter()
    for words in lines:
        hs = [word_hash(w) for w in words]
        for a, b in zip(hs, hs[1:]):
            if a in ambiguous or b in ambiguous:
                counts[pair_hash(a, b)] += 1
    return {h: n for h, n in counts.items() if n >= min_count}, len(ambiguous)


ENDING_LENGTHS = (4, 5)


def ending_hash(letters):
    """The last letters of a word, their number mixed in, as the recovery
    computes it."""
    return word_hash(list(letters) + [0xFF00 + len(letters)])


def word_endings(seqs, min_count=2):
    """How often words end in each run of four and of five letters, counted
    over words longer than the run. Spanish, French and Russian inflect: a
    text shows "resolverán" or "explosées" now and then, but words ending in
    "erán" and "osées" often, and "eran" or "osies" far less, which the
    character model, looking three back, cannot tell."""
    counts = collections.Counter()
    for ids in seqs:
        for w in line_words(ids, 2):
            for n in ENDING_LENGTHS:
                if len(w) > n:
                    counts[ending_hash(w[-n:])] += 1
    return {h: n for h, n in counts.items() if n >= min_count}


ENGLISH_DOCS = ("usr/share/help/C/**/*.page", "usr/share/doc/debian-handbook/html/en-US/*.html")


def english_words(root, min_count):
    """Words of English documentation with how often each was seen: mail in
    any language quotes English, whose words a model of German, French and
    Spanish alone would read as theirs with an accent ("presents" as
    Spanish "presentó")."""
    counts = collections.Counter()
    for pattern in ENGLISH_DOCS:
        for path in sorted(glob.glob(os.path.join(root, pattern), recursive=True)):
            text = read_file(path)
            lines = page_lines(text, cjk=False) if path.endswith(".page") else html_lines(text, cjk=False)
            for line in lines:
                if line.isascii():
                    counts.update(word_hash(w) for w in line_words([ord(ch) for ch in line], 2))
    return {h: n for h, n in counts.items() if n >= min_count}


def inflected_forms(dic, seen):
    """Every form of each entry of a spelling dictionary (hunspell's .dic
    beside its .aff, expanded by its `unmunch`) of which the training text
    showed some form: the text shows a word in a few of its forms, mail uses
    the rest. Entries never seen add nothing, which keeps the model small."""
    aff = dic[:-4] + ".aff"
    entries = read_file(dic).splitlines()[1:]
    marker = "QQQENTRYEND"  # ends each entry's forms in unmunch's output
    with tempfile.NamedTemporaryFile("w", suffix=".dic", encoding="utf-8", delete=False) as f:
        f.write(f"{2 * len(entries)}\n")
        for e in entries:
            f.write(f"{e}\n{marker}\n")
    try:
        out = subprocess.run(["unmunch", f.name, aff], capture_output=True, check=True).stdout
    finally:
        os.unlink(f.name)
    forms, group = set(), []
    for w in out.decode("utf-8", errors="replace").splitlines():
        if w != marker:
            group.append(w)
            continue
        ids = [[char_id(ch) for ch in g] for g in group]
        ids = [[FOLD[c] for c in g] for g in ids if len(g) >= 2 and None not in g]
        if any(word_hash(g) in seen for g in ids):
            forms.update(word_hash(g) for g in ids)
        group = []
    return forms


def accented_entries(dic):
    """The entries of a spelling dictionary that hold a letter outside
    ASCII, as they stand: the words whose marks stripping takes, known also
    where the training text lacks them, such as the names of people and
    places that mail greets and signs with ("Hélène", "González", "Zürich")
    and the words of everyday life that documentation seldom uses
    ("sacrément", "détresse")."""
    words = set()
    for entry in read_file(dic).splitlines()[1:]:
        word = entry.split("/", 1)[0].strip()
        if not word or word.isascii() or not word.isalpha():
            continue
        ids = [char_id(ch) for ch in word]
        if None not in ids and len(ids) >= 2:
            words.add(word_hash([FOLD[c] for c in ids]))
    return words


def word_level(n):
    """ln of a word's count in 1/16 steps: a common spelling outweighs a
    rare one ("carácter" against "caracter") by how much more often it was
    seen."""
    return min(255, round(math.log(n) * 16))


def char_class(c):
    """Coarse class of a character; unseen pairs of characters back off to
    how likely their classes are to follow each other."""
    if c == NEWLINE:
        return 0
    if c < NUM_ASCII:
        return ascii_class(c)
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


def ascii_class(c):
    ch = chr(c)
    if c == NEWLINE:
        return 0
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
    if LEXICON is None:
        version = VERSION if DEFINED is None else 2
    else:
        version = 4 if PAIRS is None else 5 if ENDINGS is None else 6
    out += MAGIC + struct.pack("<IIII", version, VOCAB, len(bigrams), len(tris))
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
    if DEFINED is not None or LEXICON is not None:
        # which numbers are characters of the encoding: the readings the
        # recovery may offer (for Japanese the repair tools' candidates decide)
        bits = bytearray((VOCAB + 7) // 8)
        for c in range(VOCAB):
            if DEFINED is None or DEFINED(c):
                bits[c >> 3] |= 1 << (c & 7)
        out += bits
    if LEXICON is not None:
        # the classes whose characters make words, and the words seen
        out += struct.pack("<Q", sum(1 << k for k in LETTER_CLASSES))
        hashes = sorted(LEXICON)
        out += struct.pack("<I", len(hashes))
        out += struct.pack("<%dI" % len(hashes), *hashes)
        out += bytes(word_level(LEXICON[h]) for h in hashes)
        # the lower-case form of each character, as the words are stored
        out += struct.pack("<%dH" % VOCAB, *FOLD)
    for table in (PAIRS, ENDINGS):
        if table is None:
            break
        hashes = sorted(table)
        out += struct.pack("<I", len(hashes))
        out += struct.pack("<%dI" % len(hashes), *hashes)
        out += bytes(word_level(table[h]) for h in hashes)
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "wb") as f:
        f.write(out)
    return len(out), len(bigrams), len(tris)


# --- Korean, Chinese, Russian and Western European ---------------------------
# Each script is read in one encoding, and the bytes of a character in it give
# the character's number:
#   0..127                ASCII
#   single-byte sets      128..255, the byte itself
#   94 x 94 EUC sets      256 + (lead - 0xA1) * 94 + (trail - 0xA1)
#   Big5                  256 + (lead - 0x81) * 157 + trail index, where the
#                         trails 0x40..0x7E come first, then 0xA1..0xFE
#   last number           bytes that form no character
# The text comes from Debian packages unpacked under --root (see README.md):
#
#   mkdir -p /tmp/skarvel-train && cd /tmp/skarvel-train
#   apt-get download <packages named below>
#   for f in *.deb; do dpkg-deb -x "$f" root; done
#
# plus the message catalogues (.mo) installed under /usr/share/locale.

class Script:
    def __init__(self, name, codec, layout, alphabet, languages, sources, wrap):
        self.name = name
        self.codec = codec
        self.layout = layout  # "single", "euc" or "big5"
        self.alphabet = alphabet  # a training line holds one of these characters
        self.languages = languages  # locale folders of the message catalogues
        self.sources = sources  # (package, glob below --root, kind)
        self.wrap = wrap
        self.vocab = {"single": 256, "euc": 256 + 94 * 94, "big5": 256 + 126 * 157}[layout] + 1

    def id_of_bytes(self, b):
        if len(b) == 1:
            return b[0] if b[0] < 0x80 or self.layout == "single" else None
        if len(b) != 2:
            return None
        lead, trail = b
        if self.layout == "euc" and 0xA1 <= lead <= 0xFE and 0xA1 <= trail <= 0xFE:
            return 256 + (lead - 0xA1) * 94 + (trail - 0xA1)
        if self.layout == "big5" and 0x81 <= lead <= 0xFE:
            if 0x40 <= trail <= 0x7E:
                return 256 + (lead - 0x81) * 157 + (trail - 0x40)
            if 0xA1 <= trail <= 0xFE:
                return 256 + (lead - 0x81) * 157 + 63 + (trail - 0xA1)
        return None

    def bytes_of_id(self, c):
        if c < 0x80 or (self.layout == "single" and c < 256):
            return bytes([c])
        if c < 256 or c >= self.vocab - 1:
            return None
        i = c - 256
        if self.layout == "euc":
            return bytes([0xA1 + i // 94, 0xA1 + i % 94])
        lead, t = 0x81 + i // 157, i % 157
        return bytes([lead, 0x40 + t if t < 63 else 0xA1 + t - 63])

    def char_of_id(self, c):
        b = self.bytes_of_id(c)
        if b is None:
            return None
        try:
            ch = b.decode(self.codec)
        except UnicodeDecodeError:
            return None
        return ch if len(ch) == 1 and ch.encode(self.codec) == b else None

    def char_id(self, ch):
        try:
            return self.id_of_bytes(ch.encode(self.codec))
        except UnicodeEncodeError:
            return None

    def fold(self, c):
        """The number of c's lower-case form, c itself if it has none in
        the encoding."""
        ch = self.char_of_id(c) if c >= NUM_ASCII else chr(c)
        low = ch.lower() if ch is not None else None
        if low is None or len(low) != 1 or low == ch:
            return c
        folded = self.char_id(low)
        return c if folded is None else folded

    def char_class(self, c):
        if c < NUM_ASCII:
            return ascii_class(c)
        ch = self.char_of_id(c)
        if ch is None:
            return 20
        o = ord(ch)
        cat = unicodedata.category(ch)
        if 0xAC00 <= o <= 0xD7A3:
            return 12
        if 0x4E00 <= o <= 0x9FFF or 0x3400 <= o <= 0x4DBF or 0xF900 <= o <= 0xFAFF:
            return 13
        if 0xFF00 <= o <= 0xFFEF:
            return 15
        if cat == "Ll":
            return 10
        if cat == "Lu":
            return 11
        if cat[0] == "L":
            return 14
        return {"P": 16, "S": 17, "N": 18, "Z": 19}.get(cat[0], 20)


LO = "usr/share/libreoffice/help"
LOUI = "usr/lib/libreoffice/program/resource"
SCRIPTS = {
    # gimp-help: GFDL-1.2+ without invariant sections; debian-reference:
    # GPL-2+; debian-faq: verbatim copies and modified versions under the
    # same notice; libreoffice-help, libreoffice-l10n: MPL-2.0; fortunes-ru:
    # GPL-2+; gnome-user-docs: CC-BY-SA-3.0; maint-guide: GPL-2+;
    # developers-reference: GPL-2. The message catalogues of the
    # installed system: each under its program's free licence (GPL, LGPL,
    # BSD, PostgreSQL and the like).
    "ko": Script("ko", "euc_kr", "euc", lambda o: 0xAC00 <= o <= 0xD7A3, ["ko"],
                 [("gimp-help-ko", "usr/share/gimp/2.0/help/ko/**/*.html", "html"),
                  ("debian-faq-ko", "usr/share/doc/debian/FAQ/ko/*.html", "html"),
                  ("libreoffice-l10n-ko", LOUI + "/ko/LC_MESSAGES/*.mo", "mo"),
                  ("installation-guide-amd64", "usr/share/doc/installation-guide-amd64/ko/*.html", "html")], 36),
    "zh_cn": Script("zh_cn", "gb2312", "euc", lambda o: 0x4E00 <= o <= 0x9FFF, ["zh_CN"],
                    [("debian-reference-zh-cn", "usr/share/debian-reference/*.zh-cn.html", "html"),
                     ("libreoffice-help-zh-cn", LO + "/zh-CN/**/*.html", "html"),
                     ("libreoffice-l10n-zh-cn", LOUI + "/zh_CN/LC_MESSAGES/*.mo", "mo"),
                     ("gimp-help-zh-cn", "usr/share/gimp/2.0/help/zh_CN/**/*.html", "html"),
                     ("debian-faq-zh-cn", "usr/share/doc/debian/FAQ/zh-cn/*.html", "html"),
                     ("debian-handbook", "usr/share/doc/debian-handbook/html/zh-CN/*.html", "html"),
                     ("installation-guide-amd64", "usr/share/doc/installation-guide-amd64/zh_CN/*.html", "html")], 36),
    "zh_tw": Script("zh_tw", "big5", "big5", lambda o: 0x4E00 <= o <= 0x9FFF, ["zh_TW"],
                    [("debian-reference-zh-tw", "usr/share/debian-reference/*.zh-tw.html", "html"),
                     ("libreoffice-help-zh-tw", LO + "/zh-TW/**/*.html", "html"),
                     ("libreoffice-l10n-zh-tw", LOUI + "/zh_TW/LC_MESSAGES/*.mo", "mo"),
                     ("debian-handbook", "usr/share/doc/debian-handbook/html/zh-TW/*.html", "html")], 36),
    "ru": Script("ru", "koi8_r", "single", lambda o: 0x400 <= o <= 0x4FF, ["ru"],
                 [("libreoffice-help-ru", LO + "/ru/**/*.html", "html"),
                  ("libreoffice-l10n-ru", LOUI + "/ru/LC_MESSAGES/*.mo", "mo"),
                  ("debian-faq-ru", "usr/share/doc/debian/FAQ/ru/*.html", "html"),
                  ("gimp-help-ru", "usr/share/gimp/2.0/help/ru/**/*.html", "html"),
                  ("fortunes-ru", "usr/share/games/fortunes/ru/*", "text"),
                  ("aptitude-doc-ru", "usr/share/doc/aptitude/html/ru/*.html", "html")], 70),
    "latin": Script("latin", "cp1252", "single", lambda o: chr(o).isalpha(), ["de", "fr", "es"],
                    [("debian-reference-de", "usr/share/debian-reference/*.de.html", "html"),
                     ("debian-reference-fr", "usr/share/debian-reference/*.fr.html", "html"),
                     ("debian-reference-es", "usr/share/debian-reference/*.es.html", "html"),
                     ("debian-faq-de", "usr/share/doc/debian/FAQ/de/*.html", "html"),
                     ("debian-faq-fr", "usr/share/doc/debian/FAQ/fr/*.html", "html"),
                     ("libreoffice-help-de", LO + "/de/**/*.html", "html"),
                     ("libreoffice-help-fr", LO + "/fr/**/*.html", "html"),
                     ("libreoffice-help-es", LO + "/es/**/*.html", "html"),
                     ("gimp-help-de", "usr/share/gimp/2.0/help/de/**/*.html", "html"),
                     ("gimp-help-fr", "usr/share/gimp/2.0/help/fr/**/*.html", "html"),
                     ("gimp-help-es", "usr/share/gimp/2.0/help/es/**/*.html", "html"),
                     ("debian-handbook", "usr/share/doc/debian-handbook/html/de-DE/*.html", "html"),
                     ("debian-handbook", "usr/share/doc/debian-handbook/html/fr-FR/*.html", "html"),
                     ("debian-handbook", "usr/share/doc/debian-handbook/html/es-ES/*.html", "html"),
                     ("installation-guide-amd64", "usr/share/doc/installation-guide-amd64/de/*.html", "html"),
                     ("installation-guide-amd64", "usr/share/doc/installation-guide-amd64/fr/*.html", "html"),
                     ("installation-guide-amd64", "usr/share/doc/installation-guide-amd64/es/*.html", "html"),
                     ("gnome-user-docs", "usr/share/help/de/gnome-help/*.page", "page"),
                     ("gnome-user-docs", "usr/share/help/fr/gnome-help/*.page", "page"),
                     ("gnome-user-docs", "usr/share/help/es/gnome-help/*.page", "page"),
                     ("maint-guide-de", "usr/share/doc/maint-guide-de/html/*.html", "html"),
                     ("maint-guide-fr", "usr/share/doc/maint-guide-fr/html/*.html", "html"),
                     ("maint-guide-es", "usr/share/doc/maint-guide-es/html/*.html", "html"),
                     ("developers-reference-de", "usr/share/developers-reference/de/*.html", "html"),
                     ("developers-reference-fr", "usr/share/developers-reference/fr/*.html", "html")], 70),
}
# Catalogues of names (countries, languages, keyboards) teach nothing of prose.
MO_SKIP = ("iso_", "xkeyboard-config")
# The manual pages in the script's languages that programs ship themselves,
# as the Japanese model reads them (the separate translation collections,
# manpages-ru/-de/-fr/-es/-zh, are what the evaluation texts come from and
# are never read): they teach the model a manual page's options, names and
# identifiers amid the text. Read, rendered, from the installed packages.
# The Russian and Korean ones (po4a, passwd, man-db and a few more) made
# those models no better, and are left out.
MAN_SOURCES = {
    "zh_cn": ("passwd", "man-db", "login"),
    "zh_tw": ("passwd", "login"),
    "latin": ("debhelper", "po-debconf", "locales", "dpkg-dev", "apt", "w3m", "po4a", "dpkg",
              "xz-utils", "xxd", "vim-runtime", "vim-common", "sensible-utils", "psmisc", "procps",
              "passwd", "net-tools", "man-db", "login", "fakeroot", "debianutils", "base-passwd",
              "adduser"),
}


def rendered_man_pages(script):
    """(package, lines) of each manual page of MAN_SOURCES in the script's
    languages, rendered as text, a paragraph a line."""
    out = []
    for package in MAN_SOURCES.get(script.name, ()):
        for path in man_pages([package], script.languages):
            text = subprocess.run(["man", "-l", "-E", "UTF-8", "--no-hyphenation", "--no-justification", path],
                                  capture_output=True, env=dict(os.environ, MANWIDTH="4000", MAN_KEEP_FORMATTING=""),
                                  ).stdout.decode("utf-8", errors="replace")
            text = re.sub(r".\x08", "", text)  # overstrikes
            out.append((package, [line.strip() for line in text.split("\n")]))
    return out


def script_lines(script, root, exclude):
    """Tidied lines of the script's text that encode whole in its encoding."""
    lines = []
    seen = set()
    used = collections.Counter()
    dropped = 0
    inputs = []
    for package, pattern, kind in script.sources:
        for path in sorted(glob.glob(os.path.join(root, pattern), recursive=True)):
            if not path.endswith((".dat", ".u8")):  # a fortune file's index, a link
                inputs.append((package, path, kind))
    for lang in script.languages:
        for path in sorted(glob.glob(f"/usr/share/locale/{lang}/LC_MESSAGES/*.mo")):
            name = os.path.basename(path)
            if not name.startswith(MO_SKIP):
                inputs.append((name, path, "mo"))
    inputs += [(package, lines, "rendered") for package, lines in rendered_man_pages(script)]
    for package, path, kind in inputs:
        if kind == "mo":
            raw = mo_lines(path)
        elif kind == "rendered":
            raw = path
        else:
            text = read_file(path)
            cjk = script.layout != "single"
            raw = (html_lines(text, cjk) if kind == "html" else page_lines(text, cjk)
                   if kind == "page" else text.split("\n"))
        for line in raw:
            # Messages and plain text keep their runs of spaces, as manual
            # pages and mail do; a page's layout is not its text.
            line = line.replace("\xa0", " ").replace("\t", " ")
            line = re.sub(r"\s+", " ", line).strip() if kind in ("html", "page") else line.strip()
            if not line or not any(script.alphabet(ord(ch)) for ch in line if ord(ch) >= 0x80):
                continue
            if line in seen or excluded(line, exclude):
                continue
            seen.add(line)
            # A character the encoding lacks would join its neighbours
            # into pairs that never occur: such a line is left out.
            if any(script.char_id(ch) is None for ch in line):
                dropped += 1
                continue
            lines.append(line)
            used[package] += len(line)
    print(f"{dropped} lines left out for characters outside {script.codec}", file=sys.stderr)
    return lines, used


def borrowed_lines(source, root, exclude, script, used):
    """The text of another script's packages written in this one: "zh_cn:
    Hans-Hant" turns the Simplified Chinese text into Traditional characters
    with ICU's transliterator (`uconv`, in icu-devtools), character for
    character; "zh_cn:opencc-s2twp" with OpenCC (`opencc`), which also puts
    Taiwan's words for the mainland's (軟件 軟體, 默認 預設, 內存 記憶體).
    Traditional Chinese has the smaller share of Debian's text; the word
    choices differ between the two, the characters that follow each other
    mostly do not. Borrowed both ways, the text teaches both: Big5 text is
    written with Taiwan's words and, converted from the mainland's, with
    those."""
    name, transform = source.split(":")
    other = SCRIPTS[name]
    source, _ = script_lines(other, root, set())
    command = (["opencc", "-c", transform[len("opencc-"):]] if transform.startswith("opencc-")
               else ["uconv", "-x", transform])
    out = subprocess.run(command, input="\n".join(source).encode("utf-8"),
                         capture_output=True, check=True).stdout.decode("utf-8")
    lines = []
    for line in out.split("\n"):
        if line and not excluded(line, exclude) and all(script.char_id(ch) is not None for ch in line):
            lines.append(line)
            used[f"{name} as {script.name} ({transform})"] += len(line)
    return lines


def wrapped_words(lines, width):
    """Manual pages break lines between words near the width; every other
    long line is broken so, so the model sees lines start and end mid-text."""
    out = []
    for i, s in enumerate(lines):
        if width and i % 2 and len(s) > width:
            out += textwrap.wrap(s, width)
        else:
            out.append(s)
    return out


def spaced(lines, every):
    """Chinese manual pages and mail often put spaces between words; every
    `every`-th line gets spaces between some of its characters, so the model
    has seen a word stand alone between spaces."""
    import random
    out = []
    for i, s in enumerate(lines):
        if every and i % every == 1:
            rng = random.Random(i)
            t = []
            for j, ch in enumerate(s):
                t.append(ch)
                if (j + 1 < len(s) and ord(ch) >= 0x3000 and ord(s[j + 1]) >= 0x3000
                        and rng.random() < 0.45):
                    t.append(" ")
            s = "".join(t)
        out.append(s)
    return out


def unspaced(lines, every):
    """Chinese text is written both with spaces around its ASCII words and
    numbers ("使用 IP 地址") and without ("使用IP地址"), as older manual pages and
    mail mostly are; the documents trained on keep the spaces. Every `every`-th
    line loses them, so the model has seen both."""
    cjk = "[\u3000-\u9fff\uff00-\uffef]"
    out = []
    for i, s in enumerate(lines):
        if every and i % every == 2:
            s = re.sub(f"(?<={cjk}) (?=[A-Za-z0-9])|(?<=[A-Za-z0-9]) (?={cjk})", "", s)
        out.append(s)
    return out


def use_script(script):
    """Makes the model's numbering and classes those of `script`."""
    global VOCAB, INVALID_ID, NUM_CLASSES, DEFINED, FOLD, char_class, char_id
    VOCAB = script.vocab
    FOLD = [script.fold(c) for c in range(VOCAB)]
    INVALID_ID = VOCAB - 1
    NUM_CLASSES = 21
    DEFINED = lambda c: c < NUM_ASCII or script.char_of_id(c) is not None
    char_class = script.char_class
    char_id = script.char_id


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("-o", "--output", required=True)
    ap.add_argument("--min-trigram", type=int, default=1, help="drop trigrams seen fewer times")
    ap.add_argument("--extra", action="append", default=[], help="more UTF-8 text files, one sentence a line")
    ap.add_argument("--exclude", action="append", default=[], help="UTF-8 files whose lines must not be trained on")
    ap.add_argument("--wrap", type=int, default=36, help="width at which every other long line is broken")
    ap.add_argument("--no-dictionary", action="store_true", help="leave the dictionary's words out")
    ap.add_argument("--dump-text", help="write the training sentences here")
    ap.add_argument("--script", choices=["ja"] + sorted(SCRIPTS), default="ja",
                    help="the script to model (ja: the packages named at the top)")
    ap.add_argument("--min-word", type=int, default=1, help="words seen fewer times are left out")
    ap.add_argument("--borrow", action="append", default=[],
                    help="another script's text through a transform, e.g. zh_cn:Hans-Hant (ICU) or "
                         "zh_cn:opencc-s2twp (OpenCC)")
    ap.add_argument("--dictionary", action="append", default=[],
                    help="a hunspell .dic (its .aff beside it) whose entries add their other forms")
    ap.add_argument("--accented-words", action="append", default=[], metavar="DIC",
                    help="a hunspell .dic whose entries with a letter outside ASCII are known as "
                         "words, as they stand")
    ap.add_argument("--english-words", type=int, default=0, metavar="N",
                    help="also know the words of English documentation seen N times or more "
                         "(gnome-user-docs, debian-handbook's en-US)")
    ap.add_argument("--word-endings", action="store_true",
                    help="store how often words end in each four and five letters")
    ap.add_argument("--root", default="/tmp/skarvel-train/root",
                    help="where the packages of the other scripts are unpacked")
    args = ap.parse_args()

    exclude = set()
    for path in args.exclude:
        for line in read_file(path).splitlines():
            line = re.sub(r"\s+", " ", line).strip()
            if line:
                exclude.add(line)
    script = SCRIPTS.get(args.script)
    if script:
        use_script(script)
        lines, used = script_lines(script, args.root, exclude)
        for source in args.borrow:
            lines += borrowed_lines(source, args.root, exclude, script, used)
    else:
        lines, used = collect(exclude)
    for path in args.extra:
        for s in sentences(read_file(path).split("\n")):
            if not excluded(s, exclude):
                lines.append(s)
                used[os.path.basename(path)] += len(s)
    if not lines:
        sys.exit("no training text found: install the packages named at the top of this script")
    if args.dump_text:
        with open(args.dump_text, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
    if script:
        if script.name.startswith("zh"):
            lines = unspaced(spaced(lines, 3), 4)
        seqs = encode_lines(wrapped(lines, script.wrap) if script.layout != "single"
                            else wrapped_words(lines, script.wrap))
    else:
        seqs = encode_lines(wrapped(lines, args.wrap))
    words = encode_lines(dictionary_words()) if not (args.no_dictionary or script) else []
    if words:
        print(f"{DICTIONARY[0]}: {len(words)} words", file=sys.stderr)
    global LEXICON, LETTER_CLASSES, PAIRS, ENDINGS, FOLD
    alphabetic = script and script.layout == "single"
    if not alphabetic:
        # Amid Japanese, Chinese or Korean text the words are the ASCII ones
        # (SCSI, gzip), whose letters a stripped character would also make;
        # two letters are what any stripped character makes, so they tell
        # nothing.
        LETTER_CLASSES = (3, 4)
    if not script:
        FOLD = [c + 32 if 0x41 <= c <= 0x5A else c for c in range(VOCAB)]
    LEXICON = lexicon(seqs, args.min_word, 2 if alphabetic else 3)
    print(f"{len(LEXICON)} words", file=sys.stderr)
    if script:
        for dic in args.dictionary:
            forms = inflected_forms(dic, LEXICON)
            added = forms - LEXICON.keys()
            LEXICON.update((h, 1) for h in added)
            print(f"{dic}: {len(added)} more forms of words seen", file=sys.stderr)
        for dic in args.accented_words:
            added = accented_entries(dic) - LEXICON.keys()
            LEXICON.update((h, 1) for h in added)
            print(f"{dic}: {len(added)} more words with marks", file=sys.stderr)
        if args.english_words:
            english = english_words(args.root, args.english_words)
            added = english.keys() - LEXICON.keys()
            for h, n in english.items():
                LEXICON[h] = max(LEXICON.get(h, 0), n)
            print(f"English documentation: {len(added)} more words", file=sys.stderr)
        if alphabetic:
            PAIRS, n_ambiguous = word_pairs(seqs, LEXICON)
            print(f"{n_ambiguous} words alike when stripped, {len(PAIRS)} pairs around them",
                  file=sys.stderr)
            if args.word_endings:
                ENDINGS = word_endings(seqs)
                print(f"{len(ENDINGS)} word endings", file=sys.stderr)
    p_uni, p_bi, gamma2, p_tri, bow3 = build(seqs, words, args.min_trigram)
    p3, mass = class_model(seqs, p_uni)
    size, nbi, ntri = write_model(args.output, p_uni, p_bi, gamma2, p_tri, bow3, p3, mass)
    for package, n in sorted(used.items()):
        print(f"{package}: {n} characters", file=sys.stderr)
    print(f"{len(seqs)} lines, {sum(map(len, seqs))} characters, {nbi} bigrams, {ntri} trigrams, {size} bytes",
          file=sys.stderr)


if __name__ == "__main__":
    main()
