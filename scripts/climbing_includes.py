#!/usr/bin/env python3
"""Fails, naming each file and line, when a file under the given folder (src/ by default) writes
an include with `..` in it: a folder reaches another only through the include path, where the
build decides what it may see."""
import re
import sys

from line_rule import check

CLIMBING = re.compile(r'^\s*#\s*include\s*[<"][^">]*\.\.')

if __name__ == "__main__":
    sys.exit(check(CLIMBING.match, "include climbs with '..'"))
