"""Checks that every classifier in the metadata of the given wheels and sdists
is one a package index accepts; exits non-zero naming any other.

    python scripts/check_classifiers.py dist/*
"""

import sys
import tarfile
import zipfile
from email.parser import HeaderParser

from trove_classifiers import classifiers as KNOWN


def metadata_text(path):
    if path.endswith(".whl"):
        with zipfile.ZipFile(path) as wheel:
            (name,) = [n for n in wheel.namelist() if n.endswith(".dist-info/METADATA")]
            return wheel.read(name).decode()
    with tarfile.open(path) as sdist:
        (member,) = [m for m in sdist.getmembers() if m.name.count("/") == 1 and m.name.endswith("/PKG-INFO")]
        return sdist.extractfile(member).read().decode()


def main(paths):
    unknown = {}
    for path in paths:
        bad = [c for c in HeaderParser().parsestr(metadata_text(path)).get_all("Classifier", []) if c not in KNOWN]
        if bad:
            unknown[path] = bad
    for path, bad in unknown.items():
        print(f"{path}: unknown classifiers: {', '.join(bad)}", file=sys.stderr)
    return 1 if unknown else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
