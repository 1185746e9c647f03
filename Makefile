# The README's commands. Each one installs what is missing first, then configures and builds.
.PHONY: deps build run test test-asan test-tsan bench clean

JOBS ?= $(shell nproc)

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake --preset default
	cmake --build --preset default -j $(JOBS)

run: build
	./build/default/brelvane

test: build
	ctest --preset default -j $(JOBS)

test-asan: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

test-tsan: deps
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan -j $(JOBS)

bench: build
	@for b in build/default/bench/*_bench build/default/bench/*/*_bench; do [ -x "$$b" ] && "$$b"; done; true

clean:
	rm -rf build
