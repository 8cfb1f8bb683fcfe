# The two commands a new user needs: `make run` and `make test`; and `make install`,
# `make package` to put the program on a computer. `make check` runs the plain tests alone,
# for a quick look.
BUILD ?= build
# One clang tree holds the tests under AddressSanitizer and UBSan and the fuzz targets.
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)
# `make install` puts the program under $(DESTDIR)$(prefix); PREFIX= is taken as well.
PREFIX ?= /usr/local
prefix ?= $(PREFIX)
DESTDIR ?=
# `make install` builds in a tree of its own, optimised and without the tests, so that
# $(BUILD), which `make test` shares, keeps its build type.
INSTALL_BUILD ?= build-install
# What running needs: the program, its window module; installing adds the icons.
PROGRAM_TARGETS = zjmail zjmail-window zjmail-folder-service
# Seconds each fuzz target runs after its corpus: briefly in `make test`, longer in `make fuzz`.
TEST_FUZZ_SECONDS ?= 5
FUZZ_SECONDS ?= 300
# Tests (a ctest -R pattern) that run under the sanitizers without the leak check: the window's
# video driver leaves an allocation of libdbus behind, and LeakSanitizer itself crashes when it
# stops the driver's threads.
ASAN_NO_LEAK_CHECK ?= ^Window(Backend|Session)
# Tests left out of the sanitized run (a ctest -E pattern); none by default. The slowest there
# are ^Crash\. (a minute in all, in stretches: the program killed at each point of its file
# work).
ASAN_EXCLUDE ?=

# Both trees treat warnings as errors, so that CI, which calls `make test`, keeps them out.
CMAKE_FLAGS ?= -DZJ_WERROR=ON

export ASAN_OPTIONS ?= halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS ?= halt_on_error=1:print_stacktrace=1

.PHONY: all deps build program asan-build run install install-strip uninstall package check \
	test test-network fuzz bench golden clean

all: build

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD) -DZJ_BUILD_TESTS=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# The program alone, without the tests: a tree made here is configured without them, one
# that has them keeps them but builds only the program.
program:
	@scripts/install-deps run build
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD) -DZJ_BUILD_TESTS=OFF >/dev/null
	@cmake -S . -B $(BUILD) $(CONFIGURE_ARGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target $(PROGRAM_TARGETS)

asan-build: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
	  -DZJ_SANITIZE=ON -DZJ_FUZZ=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)

# The program keeps its files in a folder of its own here. Status 1 is the user choosing Exit:
# no error for make to report.
run: program
	@mkdir -p data
	@$(BUILD)/zjmail --data-dir=data $(ARGS) || [ $$? -eq 1 ]

# Installed programs are optimised and stripped, as a package's are; `install-strip` is the
# same, by its usual name.
install: install-build
	@DESTDIR=$(DESTDIR) cmake --install $(INSTALL_BUILD) --strip

install-strip: install

.PHONY: install-build
install-build:
	@$(MAKE) --no-print-directory program BUILD=$(INSTALL_BUILD) \
	  PROGRAM_TARGETS="$(PROGRAM_TARGETS) zjmail-icons" \
	  CONFIGURE_ARGS="-DCMAKE_BUILD_TYPE=Release -DZJ_BUILD_TESTS=OFF -DCMAKE_INSTALL_PREFIX=$(prefix)"

# Removes every file the last `make install` put (its manifest names them without DESTDIR),
# then the folders left empty: all of them up to a DESTDIR, else only the program's own.
uninstall:
	@[ -f $(INSTALL_BUILD)/install_manifest.txt ] || \
	  { echo "uninstall: no $(INSTALL_BUILD)/install_manifest.txt: nothing was installed" >&2; exit 1; }
	@root='$(patsubst %/,%,$(DESTDIR))'; \
	while IFS= read -r file || [ -n "$$file" ]; do rm -f "$$root$$file"; done \
	  < $(INSTALL_BUILD)/install_manifest.txt; \
	if [ -n "$$root" ]; then \
	  while IFS= read -r file || [ -n "$$file" ]; do \
	    dir=$$(dirname "$$root$$file"); \
	    while [ "$$dir" != "$$root" ] && rmdir "$$dir" 2>/dev/null; do dir=$$(dirname "$$dir"); done; \
	  done < $(INSTALL_BUILD)/install_manifest.txt; \
	else rmdir "$(prefix)/lib/zjmail" 2>/dev/null || true; fi
	@rm -f $(INSTALL_BUILD)/install_manifest.txt

# The Debian package, built from a copy of the sources in $(BUILD)/package and checked by lintian.
package:
	@scripts/install-deps build package
	@JOBS=$(JOBS) scripts/build-package $(BUILD)/package

# The plain tests alone.
check: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -LE slow

# The plain tests, the same under the sanitizers, then every fuzz target over its corpus.
test: check
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -L slow
	@$(MAKE) --no-print-directory asan-build
	@ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) \
	  -E '$(ASAN_NO_LEAK_CHECK)$(if $(ASAN_EXCLUDE),|$(ASAN_EXCLUDE))'
	@ASAN_OPTIONS=$(ASAN_OPTIONS):detect_leaks=0 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) -R '$(ASAN_NO_LEAK_CHECK)' \
	  $(if $(ASAN_EXCLUDE),-E '$(ASAN_EXCLUDE)')
	@rm -rf $(ASAN_BUILD)/fuzz-work-test  # a brief run starts from the corpus alone
	@FUZZ_JOBS=$${FUZZ_JOBS:-$(JOBS)} \
	  scripts/run-fuzz $(ASAN_BUILD) $(TEST_FUZZ_SECONDS) $(ASAN_BUILD)/fuzz-work-test

# Two computers sharing a folder on a network file system, made of namespaces (root, minutes).
test-network: build
	@ctest --test-dir $(BUILD) --output-on-failure -R '^network_folder\.'

fuzz: asan-build
	@scripts/run-fuzz $(ASAN_BUILD) $(FUZZ_SECONDS)

# Writes the golden images of tests/golden/ afresh from the screens as the program now draws them.
golden: build
	@ZJMAIL_REGENERATE_GOLDEN=1 ctest --test-dir $(BUILD) --output-on-failure \
	  -R '^GoldenScreens\.(EveryScreen|TheUserList)'

# Every goal beside its limit; a missed goal is reported, never a failure.
bench: build
	@bench/compare.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(INSTALL_BUILD)
