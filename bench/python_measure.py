#!/usr/bin/env python3
"""Times tarvenholm.load(PATH).measure() in this interpreter, the imports
done first: prints the wall time of one call, seconds, on one line.

    python3 bench/python_measure.py PATH
"""

import sys
import time

import tarvenholm


def main():
    path = sys.argv[1]
    start = time.perf_counter()
    tarvenholm.load(path).measure()
    print(f"{time.perf_counter() - start:.9f}")


if __name__ == "__main__":
    main()
