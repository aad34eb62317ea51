# Builds the release engine through CMake and copies it to EXE, the way
# OpenBench-style testers build an engine:  make EXE=quillmere-dev CXX=g++
# NATIVE=OFF builds for any x86-64 machine. `make clean` removes both.
EXE = quillmere
NATIVE = ON
BUILD = build-make

# A build directory configured with another compiler is configured afresh.
ifneq ($(CXX),$(shell cat $(BUILD)/compiler 2>/dev/null))
FRESH = --fresh
endif

.PHONY: all clean
all:
	cmake -S . -B $(BUILD) -G Ninja $(FRESH) -DCMAKE_CXX_COMPILER=$(CXX) -DCMAKE_BUILD_TYPE=Release \
	  -DQUILLMERE_NATIVE=$(NATIVE) -DQUILLMERE_TESTS=OFF -DQUILLMERE_BENCHMARKS=OFF
	echo '$(CXX)' > $(BUILD)/compiler
	cmake --build $(BUILD) --target quillmere
	cp -f $(BUILD)/quillmere $(EXE)

clean:
	rm -rf $(BUILD)
	rm -f $(EXE)
