# make demo      - set up .venv, build the module, run the tour
# make test      - set up .venv, build, run the Python and C++ tests
# make test-ft   - the Python tests on a free-threaded CPython 3.13t (built once, cached)
# make sanitize  - the C++ and Python tests built with AddressSanitizer and UBSan
# Every target does its own set-up; re-runs only redo what changed.

VENV    := .venv
PY      := $(VENV)/bin/python
VENV_FT := .venv-ft
SOURCES := CMakeLists.txt pyproject.toml $(wildcard include/*.hpp include/tavrel/*.hpp bindings/*.cpp)
CPP_BUILD := build/cpp

.PHONY: demo test test-python test-cpp test-ft sanitize build clean

demo: build
	$(PY) examples/demo.py

test: test-python test-cpp

build: $(VENV)/.built

test-python: build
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

$(PY):
	@python="$$(scripts/find-python.sh)" && "$$python" -m venv $(VENV)

$(VENV_FT)/bin/python:
	@python="$$(scripts/ensure-python-ft.sh)" && "$$python" -m venv $(VENV_FT)

# The same steps for .venv and .venv-ft.
.PRECIOUS: %/.deps %/.built
%/.deps: requirements-dev.txt | %/bin/python
	$*/bin/python -m pip install -q --disable-pip-version-check -r requirements-dev.txt
	touch $@

# A normal (non-editable) install; the fixed build folder keeps it incremental.
%/.built: %/.deps $(SOURCES)
	$*/bin/python -m pip install -q --disable-pip-version-check --no-build-isolation --no-deps .
	touch $@

.PHONY: gtest
gtest:
	@scripts/ensure-gtest.sh

clean:
	rm -rf build $(VENV) $(VENV_FT)
