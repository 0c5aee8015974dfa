#!/usr/bin/env python3
"""Fails, naming each file and line, when a file under the given folder (src/ by default) hands
work to Qt's thread pools. The ThreadSanitizer stage counts a thread of Qt's pool as running Qt's
code only, and passes over Qt's own races there; work of ours on one would hide our races."""
import re
import sys

from line_rule import check

POOL_WORK = re.compile(r"\b(QThreadPool|QtConcurrent|QRunnable|QFuture)\b")

if __name__ == "__main__":
    sys.exit(check(POOL_WORK.search, "work handed to Qt's thread pool"))
