# Two entry points: `make run` builds and starts the program, `make test`
# builds and runs every test. Each first installs the Debian packages of
# packages.txt that are missing (`make run` only the program's), or stops
# with the apt-get command to run.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
GEN := $(if $(shell command -v ninja 2>/dev/null),-G Ninja,)
CMAKE_FLAGS ?=
CACHE := $(BUILD)/CMakeCache.txt

.PHONY: run test build clean packages-program packages-test

packages-program:
	@tools/install-packages.sh program

packages-test:
	@tools/install-packages.sh test

# Configures the build folder, with the tests (which need GoogleTest) when
# $(1) is ON and without them when it is OFF. A folder configured before
# keeps its settings, except that flags given in CMAKE_FLAGS are applied
# to it and that ON turns on the tests it was configured without.
define configure
	@if [ ! -f $(CACHE) ]; then \
	  cmake -S . -B $(BUILD) $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=$(1) $(CMAKE_FLAGS); \
	elif [ -n "$(strip $(CMAKE_FLAGS))" ] || \
	     { [ $(1) = ON ] && grep -q '^BUILD_TESTING:BOOL=OFF$$' $(CACHE); }; then \
	  cmake -S . -B $(BUILD) $(if $(filter ON,$(1)),-DBUILD_TESTING=ON) $(CMAKE_FLAGS); fi
endef

build: packages-test
	$(call configure,ON)
	cmake --build $(BUILD) -j $(JOBS)

# Only the program is built, not the tests and benchmarks.
run: packages-program
	$(call configure,OFF)
	cmake --build $(BUILD) -j $(JOBS) --target rarovar
	@$(BUILD)/rarovar

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD)
