# make demo      - set up .venv, build the module, run the tour
# make test      - set up .venv, build, run the Python and C++ tests
# make test-ft   - the Python tests on a free-threaded CPython 3.13t (built once, cached)
# make sanitize  - the C++ and Python tests built with AddressSanitizer and UBSan
# make fuzz      - the kernels (libFuzzer) and the module (atheris) fuzzed with the sanitizers,
#                  FUZZ_SECONDS each (default 60; make fuzz FUZZ_SECONDS=3600 before a release)
# make repro     - the same result bits from g++ and Clang at every level, every x86-64 kernel, seven
#                  Debian architectures, a hostile floating-point environment; refused options
# make bench     - set up .venv and the benchmark deps, build, time tavrelPy against numpy
#                  (options through BENCH_ARGS, e.g. make bench BENCH_ARGS="--quick --ops matmul")
# make dist      - the sdist and the manylinux wheels for 3.13 and 3.13t into dist/, checked
# make test-dist - each artifact in dist/ installed into a fresh venv and tested there
# make test-dist-reproducible - make dist in two fresh clones of the commit: same bytes?
# Every target does its own set-up; re-runs only redo what changed.

VENV    := .venv
PY      := $(VENV)/bin/python
VENV_FT := .venv-ft
SOURCES := CMakeLists.txt pyproject.toml $(wildcard include/*.hpp include/tavrel/*.hpp bindings/*.cpp bindings/*.hpp)
# Also rebuild for the type stub (installed with the module) and the CMake files the configure reads.
SOURCES += $(wildcard bindings/*.pyi cmake/*)
CPP_BUILD := build/cpp

.PHONY: demo test test-python test-cpp test-ft sanitize fuzz repro build bench dist test-dist test-dist-reproducible clean

demo: build
	$(PY) examples/demo.py

test: test-python test-cpp

build: $(VENV)/.built

test-python: build $(VENV)/.typing-deps
	$(PY) -m pytest -q tests/python

test-cpp: $(VENV)/.deps gtest
	$(VENV)/bin/cmake -S . -B $(CPP_BUILD) -G Ninja -DCMAKE_MAKE_PROGRAM=$(abspath $(VENV)/bin/ninja) \
		-DTAVREL_PYTHON=OFF -DTAVREL_TESTS=ON >/dev/null
	$(VENV)/bin/cmake --build $(CPP_BUILD)
	cd $(CPP_BUILD) && $(abspath $(VENV)/bin/ctest) --output-on-failure

test-ft: $(VENV_FT)/.built
	$(VENV_FT)/bin/python -m pytest -q tests/python

sanitize: $(VENV)/.deps gtest
	scripts/sanitize.sh

# Installs Clang and its sanitizer and fuzzer runtimes the first time.
fuzz: $(VENV)/.deps $(VENV)/.fuzz-deps
	scripts/fuzz.sh

# Installs the compilers and qemu from Debian the first time.
repro: build gtest
	scripts/repro.sh

# The script restarts itself with numpy's BLAS held to one thread and its own kernel choice.
bench: build $(VENV)/.bench-deps
	$(PY) bench/run.py $(BENCH_ARGS)

# Rebuilt from scratch each time: the wheels are built from the unpacked sdist.
dist: $(VENV)/.deps $(VENV)/.dist-deps $(VENV_FT)/.deps
	scripts/dist.sh $(VENV) $(VENV_FT)

test-dist:
	scripts/test-dist.sh

test-dist-reproducible: $(VENV)/.deps $(VENV)/.dist-deps $(VENV_FT)/.deps
	scripts/check-reproducible-dist.sh $(abspath $(VENV)) $(abspath $(VENV_FT))

$(PY):
	@python="$$(scripts/find-python.sh)" && "$$python" -m venv $(VENV)

$(VENV_FT)/bin/python:
	@python="$$(scripts/ensure-python-ft.sh)" && "$$python" -m venv $(VENV_FT)

# The same steps for .venv and .venv-ft.
.PRECIOUS: %/.deps %/.built
%/.deps: requirements-dev.txt | %/bin/python
	$*/bin/python -m pip install -q --disable-pip-version-check -r requirements-dev.txt
	touch $@

$(VENV)/.typing-deps: requirements-typing.txt | $(PY)
	$(PY) -m pip install -q --disable-pip-version-check -r requirements-typing.txt
	touch $@

$(VENV)/.bench-deps: requirements-bench.txt | $(PY)
	$(PY) -m pip install -q --disable-pip-version-check -r requirements-bench.txt
	touch $@

$(VENV)/.fuzz-deps: requirements-fuzz.txt | $(PY)
	$(PY) -m pip install -q --disable-pip-version-check -r requirements-fuzz.txt
	touch $@

$(VENV)/.dist-deps: requirements-dist.txt | $(PY)
	$(PY) -m pip install -q --disable-pip-version-check -r requirements-dist.txt
	touch $@

# A normal (non-editable) install; the fixed build folder keeps it incremental.
%/.built: %/.deps $(SOURCES)
	$*/bin/python -m pip install -q --disable-pip-version-check --no-build-isolation --no-deps .
	touch $@

.PHONY: gtest
gtest:
	@scripts/ensure-packages.sh libgtest-dev

clean:
	rm -rf build dist $(VENV) $(VENV_FT)
