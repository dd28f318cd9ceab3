#!/usr/bin/env python3
"""Prints the program's log file as plain lines: each stored line is Base64 of the text with
every byte rotated left by 3, 5, 1, 6, 2 bits in turn."""
import base64
import sys

ROTATION = (3, 5, 1, 6, 2)


def plain(line: str) -> str:
    data = base64.b64decode(line.strip() + "=" * (-len(line.strip()) % 4))
    out = bytes(((b >> ROTATION[i % 5]) | (b << (8 - ROTATION[i % 5]))) & 0xFF for i, b in enumerate(data))
    return out.decode("utf-8", "replace")


def main(path: str) -> None:
    try:
        with open(path, encoding="ascii", errors="replace") as log:
            for line in log:
                if line.strip():
                    print(plain(line))
    except FileNotFoundError:
        pass


if __name__ == "__main__":
    main(sys.argv[1])
