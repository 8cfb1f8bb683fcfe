# The two commands a new user needs: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps build run test bench clean

all: build

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# The program keeps its files in the current directory, so it runs in a folder of its own.
# Status 1 is the user choosing Exit: no error for make to report.
run: build
	@mkdir -p data
	@cd data && ../$(BUILD)/zjmail $(ARGS) || [ $$? -eq 1 ]

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: build
	@$(BUILD)/zjmail_bench
	@bench/compare.sh $(BUILD)

clean:
	rm -rf $(BUILD)
