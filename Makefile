# Entry points for a fresh Debian 12 machine; both install what is missing first.
#   make run    Release build in build/, then start the tool with VBOARDS virtual evaluation boards
#               beside it (default 1; VBOARDS=0 for none; none when a real board is plugged in)
#   make test   Debug build with AddressSanitizer and UndefinedBehaviorSanitizer in build-test/, then every test
#               (the benchmarks build beside the tests, at the lowest priority)
#   make check-start  the run command's build, started headless with one virtual board until its
#               main window shows, then closed; fails unless the tool ends cleanly (run by CI)
#   make clang-check  the whole tree built with Debian's clang in build-clang/ (not part of CI)
# JOBS sets the parallel compile jobs (default: all cores); JOBS=2 for a machine with little memory.

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
VBOARDS ?= 1
# Ninja for a new build tree: with some 160 test programs, make's per-target steps cost minutes on
# a small machine. A tree made before keeps the generator it was made with.
generator = $(if $(wildcard $(1)/CMakeCache.txt),,-G Ninja)

.PHONY: run test deps build build-test check-start clang-check clean

deps:
	./scripts/install-deps.sh

# Only what the run needs: the tool and the virtual board.
build: deps
	cmake -S . -B build $(call generator,build) -DCMAKE_BUILD_TYPE=Release -DKVO_BUILD_TESTS=OFF
	cmake --build build -j $(JOBS) --target kvo-config-tool kvo-vboard

run: build
	KVO_VBOARDS=$(VBOARDS) ./scripts/run-tool.sh build

check-start: build
	./scripts/check-start.sh build

build-test: deps
	cmake -S . -B build-test $(call generator,build-test) -DCMAKE_BUILD_TYPE=Debug -DKVO_SANITIZE=ON
	cmake --build build-test -j $(JOBS)

test: build-test
	./scripts/run-tests.sh build-test $(JOBS)

# Fuzzing and some sanitizers need clang, so the tree must build with it, warning-free.
clang-check:
	./scripts/install-deps.sh clang
	cmake -S . -B build-clang $(call generator,build-clang) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
	cmake --build build-clang -j $(JOBS)

clean:
	rm -rf build build-test build-clang
