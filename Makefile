# SPDX-FileCopyrightText: 2024-2026 Lumeno
#
# SPDX-License-Identifier: GPL-3.0-or-later

# make test  builds with AddressSanitizer + UndefinedBehaviorSanitizer and runs every test.
# make run   starts the controller on the built-in simulated switch.
# make package  builds the Debian package (build/lumeno-avmesh_<version>_<arch>.deb).
# make lint  checks the format, that the core's areas depend on each other one way only,
#            that every file says its licence (REUSE `reuse lint`),
#            runs eslint over the web remote's page, and clang-tidy and clazy
#            (scripts/static-checks) at zero warnings.
# make format  reformats every C++ file with clang-format.
BUILD      ?= build
TEST_BUILD ?= build-test
JOBS       ?= $(shell nproc)
# Most tests wait on sockets, timers and child processes, so ctest runs
# twice as many at once as there are cores.
TEST_JOBS  ?= $(shell echo $$(( $$(nproc) * 2 )))

.PHONY: all deps build test lint format run package clean

all: build

deps:
	@scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMENO_BUILD_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS)

test: deps
	cmake -S . -B $(TEST_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLUMENO_SANITIZE=ON
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(TEST_JOBS)

# NODE_PATH: Debian's eslint finds its modules there also under a Node.js
# that is not Debian's own; its unix format needs no further module.
lint: deps
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror
	python3 scripts/check-areas
	reuse lint --quiet
	NODE_PATH=/usr/share/nodejs:/usr/lib/nodejs eslint -f unix src/core/web/page/*.js
	scripts/static-checks $(TEST_BUILD)

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

run: build
	scripts/run-demo $(BUILD)

package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(TEST_BUILD)
