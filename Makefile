# Builds the release engine through CMake and copies it to EXE, the way
# OpenBench-style testers build an engine:  make EXE=quillmere-dev CXX=g++
# NATIVE=OFF builds for any x86-64 machine. `make profile-build` builds it
# profile-guided instead: an instrumented engine runs `bench`, and the engine
# is built again with that profile. `make clean` removes the build folder and
# every copy made from it (each is listed in $(BUILD)/copies).
EXE = quillmere
NATIVE = ON
BUILD = build-make

# A build directory configured with another compiler is configured afresh.
ifneq ($(CXX),$(shell cat $(BUILD)/compiler 2>/dev/null))
FRESH = --fresh
endif

CONFIGURE = cmake -S . -B $(BUILD) -G Ninja -DCMAKE_CXX_COMPILER=$(CXX) -DCMAKE_BUILD_TYPE=Release \
  -DQUILLMERE_NATIVE=$(NATIVE) -DQUILLMERE_TESTS=OFF -DQUILLMERE_BENCHMARKS=OFF
PROFILE = $(abspath $(BUILD))/pgo

# A complete copy renamed into place: an engine running from EXE keeps its
# file, and none starts from a half-written one.
define copy_engine
	mkdir -p '$(dir $(EXE))'
	cp $(BUILD)/quillmere '$(EXE).new'
	mv -f '$(EXE).new' '$(EXE)'
	grep -qxF '$(abspath $(EXE))' $(BUILD)/copies 2>/dev/null || echo '$(abspath $(EXE))' >> $(BUILD)/copies
endef

.PHONY: all profile-build clean
all:
	$(CONFIGURE) $(FRESH) -DQUILLMERE_PGO=OFF
	echo '$(CXX)' > $(BUILD)/compiler
	cmake --build $(BUILD) --target quillmere
	$(copy_engine)

profile-build:
	$(CONFIGURE) $(FRESH) -DQUILLMERE_PGO=GENERATE -DQUILLMERE_PGO_DIR=$(PROFILE)
	echo '$(CXX)' > $(BUILD)/compiler
	rm -rf '$(PROFILE)'
	cmake --build $(BUILD) --target quillmere
	$(BUILD)/quillmere bench
	$(CONFIGURE) -DQUILLMERE_PGO=USE
	cmake --build $(BUILD) --target quillmere
	$(copy_engine)

clean:
	if [ -f $(BUILD)/copies ]; then while IFS= read -r copy; do rm -f "$$copy"; done < $(BUILD)/copies; fi
	rm -rf $(BUILD)
	rm -f '$(EXE)'
