# The README's commands. Each one installs what is missing first, then configures and builds.
SHELL := /bin/bash
.PHONY: deps deps-window build run test test-asan test-tsan test-windows dist-windows bench fuzz fuzz-short lint clean release install package check-package

JOBS ?= $(shell nproc)

deps:
	@bash scripts/install-deps.sh

# What the window alone needs: `make run` does not wait for the packages of the tests.
deps-window:
	@bash scripts/install-deps.sh window

build: deps
	cmake --preset default
	cmake --build --preset default -j $(JOBS)

# Only the window and what it links, configured without the tests, fuzzers, benchmarks and
# command-line tools (the `window` preset, in the default build's tree, so `make test` afterwards
# reuses what this compiled).
run: deps-window
	cmake --preset window
	cmake --build --preset window -j $(JOBS) --target brelvane
	./build/default/brelvane

test: build
	ctest --preset default -j $(JOBS)
	$(MAKE) fuzz-short

# The sanitizer and fuzzing builds carry line tables only (-g1): their reports name files and
# lines; a debugger's full information would make their compiles about half as long again.
# The ASan+UBSan build is not optimised (-O0): its compile is the longest of CI's builds, and
# without the optimiser a heavy file compiles in about 60% of the time (14.4 -> 8.2 CPU-s for
# tests/ui/timed_send_qt_test.cpp), while the suite runs about as fast (most tests wait on
# sockets and windows, not on the processor).
test-asan: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

test-tsan: deps
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan -j $(JOBS)

# The Windows build (mingw-w64) and its suite under wine, in a wine prefix of the build's own that
# the build creates and starts first, without a display (wine's display-less driver): once under
# wine's default code page (1252), once under GBK (936), where Chinese keys and texts are
# converted to their GBK bytes. Then the installer is built, installed, started and uninstalled.
test-windows: deps
	cmake --preset windows
	cmake --build --preset windows -j $(JOBS)
	ctest --preset windows -j $(JOBS)
	LC_ALL=zh_CN.UTF-8 ctest --preset windows -j $(JOBS)
	$(MAKE) dist-windows-files
	bash scripts/check-windows-installer.sh

# The programs built for Windows: the window and the command-line tools, in one zip
# (build/windows/brelvane-windows-x86_64.zip) and in an installer made with NSIS
# (build/windows/brelvane-setup-<version>-x86_64.exe). Each .exe carries its runtime, so either is
# all a Windows machine needs. A program missing from the build fails this rather than leaving
# the zip or the installer without it.
WINDOWS_PROGRAMS = brelvane.exe brelvane-cli.exe brelvane-load.exe brelvane-server.exe brelvane-probe.exe
BRELVANE_VERSION := $(shell grep -m1 '^project' CMakeLists.txt | grep -o 'VERSION [0-9.]*' | cut -d' ' -f2)
dist-windows: deps
	cmake --preset windows
	cmake --build --preset windows -j $(JOBS)
	$(MAKE) dist-windows-files

.PHONY: dist-windows-files
dist-windows-files:
	rm -rf build/windows/dist build/windows/brelvane-windows-x86_64.zip build/windows/brelvane-setup-*.exe
	mkdir -p build/windows/dist
	cp build/windows/brelvane.exe build/windows/dist/
	find build/windows/apps -name 'brelvane-*.exe' -exec cp {} build/windows/dist/ \;
	cd build/windows/dist && for program in $(WINDOWS_PROGRAMS); do \
		[ -f "$$program" ] || { echo "dist-windows: $$program was not built"; exit 1; }; done
	cd build/windows/dist && cmake -E tar cf ../brelvane-windows-x86_64.zip --format=zip $(WINDOWS_PROGRAMS)
	cmake -E tar tf build/windows/brelvane-windows-x86_64.zip
	makensis -V2 -DVERSION=$(BRELVANE_VERSION) -DDIST=$(CURDIR)/build/windows/dist \
		-DOUTFILE=$(CURDIR)/build/windows/brelvane-setup-$(BRELVANE_VERSION)-x86_64.exe packaging/windows/brelvane.nsi
	ls -l build/windows/brelvane-setup-$(BRELVANE_VERSION)-x86_64.exe

lint: build
	bash scripts/lint.sh build/default

bench: build
	$(MAKE) bench-run

# Every benchmark built, one after the other; the first that fails fails the run.
BENCHES = $(wildcard build/default/bench/*_bench build/default/bench/*/*_bench)
.PHONY: bench-run
bench-run:
	@benches="$(BENCHES)"; [ -n "$$benches" ] || { echo "no benchmark is built"; exit 1; }; \
	for b in $$benches; do "$$b" || { echo "benchmark $$b failed"; exit 1; }; done

clean:
	rm -rf build

# Installing: the programs alone in build/release, compiled as the tests see them (-O2; GCC 12's
# -O3 raises false -Wrestrict errors in std::string code) and stripped when installed.
# `make install` honours PREFIX (default /usr/local) and DESTDIR; `make package` leaves
# build/release/brelvane_*.deb; `make check-package` installs that .deb here, uses it, and purges
# it again.
PREFIX ?= /usr/local

release: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

install: release
	DESTDIR="$(DESTDIR)" cmake --install build/release --prefix "$(PREFIX)" --strip

package: release
	cd build/release && cpack

# CI packs the programs `make test` has just built in build/default (compiled with the same flags as
# build/release) instead of compiling every program a second time:
# `make check-package PACKAGE_BUILD=build/default`.
PACKAGE_BUILD ?= build/release
check-package:
	PACKAGE_BUILD=$(PACKAGE_BUILD) bash scripts/check-package.sh

# The container image of the headless tools (README: Containers and clusters). `make image` packs
# the tools' .deb, makes the Debian base with debootstrap when buildah has none, builds the
# Containerfile with buildah and prints the image's name and size; `make check-image` builds it
# and tries it: settings, --help of each tool, and a load run in the image beside the same run
# outside. Their packages (debootstrap, buildah) are installed by these targets alone.
.PHONY: image check-image image-deps
image-deps:
	@bash scripts/install-deps.sh image

image: image-deps
	PACKAGE_BUILD=$(PACKAGE_BUILD) bash scripts/build-image.sh

check-image: image
	PACKAGE_BUILD=$(PACKAGE_BUILD) bash scripts/check-image.sh

# libFuzzer runs: `make fuzz` for about a minute a target, `make fuzz-short` for CI.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := $(shell cat fuzz/targets.txt)

fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	@for t in $(FUZZ_TARGETS); do \
	    bin=build/fuzz/fuzz/$${t}_fuzz; [ -x $$bin ] || { echo "fuzz target $$t was not built"; exit 1; }; \
	    mkdir -p build/fuzz/corpus/$$t build/fuzz/artifacts; \
	    echo "== $$t ($(FUZZ_SECONDS) s)"; \
	    log=build/fuzz/$$t.log; \
	    if $$bin -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 -artifact_prefix=build/fuzz/artifacts/$$t- \
	        build/fuzz/corpus/$$t fuzz/corpus/$$t > $$log 2>&1; then \
	        grep -E '^stat::(number_of_executed_units|peak_rss_mb)' $$log; \
	    else \
	        tail -n 60 $$log; echo "fuzz target $$t failed; the input is in build/fuzz/artifacts/"; exit 1; \
	    fi; \
	done

fuzz-short:
	$(MAKE) fuzz FUZZ_SECONDS=10

# The soak by hand: ten minutes unless SOAK_SECONDS says otherwise (CI runs a minute of it).
SOAK_SECONDS ?= 600
.PHONY: soak
soak: build
	BRELVANE_SOAK_SECONDS=$(SOAK_SECONDS) QT_QPA_PLATFORM=offscreen ./build/default/tests/soak/soak_tests
