"""The source distribution holds the commit: every committed file, with the
generated metadata, and nothing else of the work tree it is built in."""

import shutil
import subprocess
import sys
import tarfile
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]

pytestmark = pytest.mark.skipif(not (ROOT / ".git").exists(), reason="needs the git work tree, not an unpacked sdist")


def test_the_sdist_holds_the_committed_files_and_nothing_else(tmp_path):
    clone = tmp_path / "clone"
    subprocess.run(["git", "clone", "-q", str(ROOT), str(clone)], check=True)
    shutil.copy(ROOT / "scripts" / "sdist.sh", clone / "scripts" / "sdist.sh")  # the script as it is now
    (clone / "notes.txt").write_text("not for release\n")
    (clone / ".env").write_text("TOKEN=secret\n")
    committed_readme = (clone / "README.md").read_bytes()
    (clone / "README.md").write_bytes(committed_readme + b"an uncommitted edit\n")

    run = subprocess.run([str(clone / "scripts" / "sdist.sh"), sys.executable, str(tmp_path / "dist")],
                         capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    assert "left out" in run.stderr and "notes.txt" in run.stderr and "README.md" in run.stderr

    (sdist,) = (tmp_path / "dist").glob("tavrel-*.tar.gz")
    with tarfile.open(sdist) as archive:
        files = {member.name.split("/", 1)[1]: member for member in archive.getmembers() if member.isfile()}
        readme = archive.extractfile(files["README.md"]).read()
    tracked = subprocess.run(["git", "-C", str(clone), "ls-files"], capture_output=True, text=True,
                             check=True).stdout.split()
    assert sorted(files) == sorted(tracked + ["PKG-INFO"])
    assert readme == committed_readme
