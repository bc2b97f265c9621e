# The project's two commands: `make run` and `make test`. Both set up a fresh Debian 12 machine
# (packages, the pinned llama.cpp) the first time and are quick after that.
SHELL := /bin/bash
.DEFAULT_GOAL := run

LLAMA_PREFIX := $(shell source scripts/llama-version.sh && llama_prefix)
JOBS ?= $(shell nproc)
CONFIGURE = cmake --preset $(1) -DCMAKE_PREFIX_PATH="$(LLAMA_PREFIX)" >/dev/null

.PHONY: run test test-asan bench fuzz setup build build-asan format clean install uninstall package

setup:
	@bash scripts/setup.sh all

build: setup
	@$(call CONFIGURE,default)
	@bash scripts/refresh-autogen.sh build/default
	@cmake --build --preset default -j $(JOBS)

build-asan: setup
	@$(call CONFIGURE,asan)
	@bash scripts/refresh-autogen.sh build/asan
	@cmake --build --preset asan -j $(JOBS)

run:
	@if [ -z "$${DISPLAY:-}$${WAYLAND_DISPLAY:-}" ]; then \
	  echo "make run: no display (DISPLAY is not set); run it from a desktop session, or use scripts/desktop-session.sh to try it on a private X server." >&2; \
	  exit 1; \
	fi
	@$(MAKE) --no-print-directory build
	@./build/default/src/scrivlet

test: build
	@ctest --preset default -j $(JOBS)

test-asan: build-asan
	@ctest --preset asan -j $(JOBS)

bench: build
	@bash scripts/run-benchmarks.sh build/default/bench

# Each libFuzzer target for FUZZ_SECONDS (default 60); not part of `make test`.
FUZZ_SECONDS ?= 60
fuzz:
	@bash scripts/setup.sh fuzz
	@bash scripts/run-fuzzers.sh $(FUZZ_SECONDS)

format:
	@find src tests bench \( -name '*.cpp' -o -name '*.h' \) -print0 | xargs -0 -r clang-format -i

# `make install` puts the program, its llama.cpp libraries, the menu entry and the icons below
# PREFIX (default ~/.local, no root needed; DESTDIR stages them); `make uninstall` removes exactly
# what it put. `make package` builds the Debian package build/default/scrivlet_<version>_amd64.deb.
PREFIX ?= $(HOME)/.local
install: build
	@DESTDIR="$(DESTDIR)" bash scripts/install.sh build/default "$(abspath $(PREFIX))"

uninstall:
	@DESTDIR="$(DESTDIR)" bash scripts/uninstall.sh "$(abspath $(PREFIX))"

package: build
	@bash scripts/setup.sh package
	@cd build/default && cpack -G DEB >cpack.log 2>&1 || { cat cpack.log >&2; exit 1; }
	@ls build/default/scrivlet_*.deb

clean:
	@rm -rf build
