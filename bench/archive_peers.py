#!/usr/bin/env python3
"""Runs `skarvel-repair archive` over the real mail in the shared corpus
(read where it lies, never copied into the project; the Maildirs built here
are symbolic links in a temporary folder) and prints:

1. every message that the archive repair changes in the mail as it is, with
   its steps and the lines that differ, for a person to judge;
2. for each kind of damage done on purpose (ESC bytes stripped, bit 7
   cleared, body encoded quoted-printable a second time), how many of the
   damaged messages come back byte for byte.

    bench/archive_peers.py path/to/skarvel-repair [COMMAND ...] [--corpus DIR]
"""
import argparse
import json
import os
import quopri
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def maildir_of(files, root):
    """A Maildir of symbolic links to `files`, names kept apart by number."""
    os.makedirs(os.path.join(root, "cur"))
    os.makedirs(os.path.join(root, "new"))
    names = {}
    for k, f in enumerate(files):
        name = "%05d" % k
        os.symlink(f, os.path.join(root, "cur", name))
        names["cur/" + name] = f
    return names


def run(binary, command, source, out, report):
    subprocess.run([binary, "archive", *command, source, "-o", out, "--report", report,
                    "--quiet"], check=True)
    return [json.loads(line) for line in open(report)]


def differing_lines(a, b, limit=3):
    shown = []
    for x, y in zip(a.split(b"\n"), b.split(b"\n")):
        if x != y:
            shown.append((x[:120], y[:120]))
            if len(shown) == limit:
                break
    return shown


def header_and_body(m):
    for sep in (b"\r\n\r\n", b"\n\n"):
        at = m.find(sep)
        if at >= 0:
            return m[: at + len(sep)], m[at + len(sep):]
    return m, b""


def damage(kind, m):
    """The damaged message, or None when this damage would not touch it."""
    head, body = header_and_body(m)
    if kind == "strip-esc":
        return m.replace(b"\x1b", b"") if b"\x1b" in m else None
    if kind == "clear-bit7":
        if not any(c >= 0x80 for c in body):
            return None
        return head + bytes(c & 0x7F for c in body)
    if kind == "qp-encode":
        if not any(c >= 0x80 or c == 0x1B for c in body):
            return None
        crlf = b"\r\n" in body
        encoded = quopri.encodestring(body.replace(b"\r\n", b"\n"))
        return head + (encoded.replace(b"\n", b"\r\n") if crlf else encoded)
    raise ValueError(kind)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("command", nargs="*", default=[])
    # The repository's sibling folder, or the shared one when this is a worktree.
    default = os.path.join(HERE, "..", "..", "shared", "corpus", "peers", "mail")
    if not os.path.isdir(default):
        default = "/work/shared/corpus/peers/mail"
    ap.add_argument("--corpus", default=default)
    a, options = ap.parse_known_args()  # the command's own options, such as --encoding
    a.command += options
    corpus = os.path.realpath(a.corpus)
    sets = {}
    for d in sorted(os.listdir(os.path.join(corpus, "sisimai", "maildir"))):
        path = os.path.join(corpus, "sisimai", "maildir", d)
        sets["sisimai/maildir/" + d] = sorted(os.path.join(path, f) for f in os.listdir(path))
    # The mail library's fixtures: every file under its folder but the notes about them.
    mikel = os.path.join(corpus, "mikel-mail")
    sets["mikel-mail"] = sorted(
        os.path.join(dp, f) for dp, _, fs in os.walk(mikel) for f in fs
        if dp != mikel and f not in ("SOURCE.txt", "MIT-LICENSE", "README.md"))
    mboxes = [os.path.join(corpus, "sisimai", "mailbox", f) for f in ("mbox-0", "mbox-1")]

    with tempfile.TemporaryDirectory() as tmp:
        total = changed = 0
        print("== the mail as it is")
        for name, files in sets.items():
            root = os.path.join(tmp, name.replace("/", "_"))
            names = maildir_of(files, root)
            lines = run(a.binary, a.command, root, root + ".out", root + ".jsonl")
            total += len(lines)
            for r in lines:
                if not r["changed"]:
                    continue
                changed += 1
                src = names[r["file"]]
                before = open(src, "rb").read()
                after = open(os.path.join(root + ".out", r["file"]), "rb").read()
                print("%s  %s" % (os.path.relpath(src, corpus),
                                  ", ".join(s["name"] for s in r["steps"])))
                for x, y in differing_lines(before, after):
                    print("    - %r\n    + %r" % (x, y))
        for mbox in mboxes:
            out = os.path.join(tmp, os.path.basename(mbox))
            lines = run(a.binary, a.command, mbox, out + ".out", out + ".jsonl")
            total += len(lines)
            for r in lines:
                if r["changed"]:
                    changed += 1
                    print("%s message %d (offset %d)  %s" % (
                        os.path.relpath(mbox, corpus), r["message"], r["offset"],
                        ", ".join(s["name"] for s in r["steps"])))
        print("changed %d of %d messages" % (changed, total))

        print("== damaged on purpose: how many come back byte for byte")
        every = [f for files in sets.values() for f in files]
        for kind in ("strip-esc", "clear-bit7", "qp-encode"):
            originals = {}
            root = os.path.join(tmp, "damaged-" + kind)
            os.makedirs(os.path.join(root, "cur"))
            for k, f in enumerate(every):
                m = open(f, "rb").read()
                d = damage(kind, m)
                if d is None:
                    continue
                name = "cur/%05d" % k
                originals[name] = (f, m)
                with open(os.path.join(root, name), "wb") as out:
                    out.write(d)
            lines = run(a.binary, a.command, root, root + ".out", root + ".jsonl")
            back = 0
            missed = []
            for r in lines:
                f, m = originals[r["file"]]
                if open(os.path.join(root + ".out", r["file"]), "rb").read() == m:
                    back += 1
                else:
                    missed.append((os.path.relpath(f, corpus),
                                   ", ".join(s["name"] for s in r["steps"]) or "unchanged"))
            print("%-11s %4d damaged, %4d back byte for byte" % (kind, len(lines), back))
            for f, steps in missed[: int(os.environ.get("SHOW_MISSED", "0"))]:
                print("    not back: %s (%s)" % (f, steps))


if __name__ == "__main__":
    sys.exit(main())
