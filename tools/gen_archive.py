#!/usr/bin/env python3
"""Writes a made-up mbox (or Maildir) of mail-shaped messages for tests and
benchmarks: headers, blank lines, LF or CR LF line ends, a quoted ">From "
body line now and then, and some ISO-2022-JP bodies. The same arguments
always give the same bytes.

    gen_archive.py OUT --megabytes 50 [--crlf] [--maildir] [--seed 1]
"""
import argparse
import os
import random

WORDS = ("archive message repair bytes mail server header body list thread reply "
         "meeting report schedule invoice shipment weekly notes draft review").split()
# "Japanese text" in ISO-2022-JP: ESC $ B, JIS X 0208 pairs, ESC ( B.
JIS_LINES = [
    b"\x1b$B$3$l$O%F%9%H$G$9!#\x1b(B",
    b"\x1b$BF|K\\8l$N%a!<%k$r=$I|$7$^$9!#\x1b(B",
    b"\x1b$B2q5D$OL@F|$N8a8e;~$G$9!#\x1b(B",
]


def message(rng, k):
    date = "Mon, %d Jan 1996 %02d:%02d:00 +0900" % (1 + k % 28, k % 24, k % 60)
    jis = rng.random() < 0.2
    head = [
        b"From: user%d@example.org" % (k % 97),
        b"To: list@example.net",
        b"Subject: " + " ".join(rng.choice(WORDS) for _ in range(4)).encode(),
        b"Date: " + date.encode(),
        b"Message-ID: <%d.%d@example.org>" % (k, rng.randrange(10**6)),
        b"MIME-Version: 1.0",
        b"Content-Type: text/plain; charset=" + (b"ISO-2022-JP" if jis else b"us-ascii"),
    ]
    body = []
    for _ in range(rng.randrange(5, 60)):
        r = rng.random()
        if jis and r < 0.4:
            body.append(rng.choice(JIS_LINES))
        elif r < 0.02:
            body.append(b">From the minutes of the last meeting")
        elif r < 0.05:
            body.append(b"")
        else:
            body.append(" ".join(rng.choice(WORDS) for _ in range(rng.randrange(3, 14))).encode())
    return head, body


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("--megabytes", type=float, default=1.0)
    ap.add_argument("--crlf", action="store_true")
    ap.add_argument("--maildir", action="store_true")
    ap.add_argument("--seed", type=int, default=1)
    a = ap.parse_args()
    rng = random.Random(a.seed)
    eol = b"\r\n" if a.crlf else b"\n"
    limit = int(a.megabytes * 1e6)
    written = 0
    k = 0
    if a.maildir:
        for sub in ("cur", "new", "tmp"):
            os.makedirs(os.path.join(a.out, sub), exist_ok=True)
        mbox = None
    else:
        mbox = open(a.out, "wb")
    while written < limit:
        head, body = message(rng, k)
        text = eol.join(head) + eol + eol + eol.join(body) + eol
        if mbox is None:
            sub = "new" if k % 5 == 0 else "cur"
            name = "%d.M%dP1.example:2,S" % (800000000 + k, k)
            with open(os.path.join(a.out, sub, name), "wb") as f:
                f.write(text)
        else:
            mbox.write(b"From user%d@example.org Mon Jan  1 00:00:00 1996" % (k % 97) + eol)
            mbox.write(text + eol)
        written += len(text)
        k += 1
    if mbox is not None:
        mbox.close()


if __name__ == "__main__":
    main()
