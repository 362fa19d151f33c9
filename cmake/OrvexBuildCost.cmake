# What a build of the whole tree costs in time and disk. Every test program links the
# engine's areas statically, so each byte of an object is written again into a dozen
# programs and loaded again by every test process; and most of a compile of our
# record-heavy sources goes into optimizing and describing code nobody steps through
# at that level. `scripts/build-times` shows where a build's time went.

# Line tables and function names are what backtraces, sanitizer reports and profilers
# read; full variable locations cost about as much compile time again as the code
# itself at -O2, and half of every object.
set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O2 -g1 -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O2 -g1 -DNDEBUG")
# The sanitizer pass optimizes lightly: at -Og the instrumented objects are half the
# size they are at -O0 for the same compile time, and the tests run faster.
if(ORVEX_SANITIZE)
  set(CMAKE_C_FLAGS_DEBUG "-Og -g1")
  set(CMAKE_CXX_FLAGS_DEBUG "-Og -g1")
endif()

# What is linked keeps its debug sections compressed; mold links the test programs in
# a fraction of the default linker's time (scripts/setup installs it).
add_link_options(-Wl,--compress-debug-sections=zlib)
find_program(ORVEX_MOLD mold)
if(ORVEX_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

# Static archives of the areas name their objects instead of holding a second copy of
# them: the programs that link them read the objects in place.
foreach(lang C CXX)
  set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qc --thin <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> q --thin <TARGET> <LINK_FLAGS> <OBJECTS>")
endforeach()

# Test programs and the helper programs they start.
#  - Their own sources are not compiled for speed: the engine's sources keep the build
#    type's optimization, while the test sources, mostly assertion macros expanded
#    thousands of times, compile in less than half the time at -Og, which still runs
#    the flow analysis behind -Wmaybe-uninitialized.
#  - They are linked at a fixed address. A position-independent program has every
#    pointer in its data relocated when it starts, and ctest starts one process per
#    test: under the sanitizers a test program's data is most of a gigabyte of check
#    records, which each start would otherwise rewrite page by page.
#  - In the sanitizer pass the test sources are checked by AddressSanitizer, the engine's
#    by both sanitizers. UndefinedBehaviorSanitizer keeps a record for every check it
#    places, and AddressSanitizer guards each record with its own red zones: in the
#    assertion-dense test sources that made nine tenths of a program's data, the time to
#    start it and to scan it for leaks at exit, and two thirds of their compile time.
function(orvex_test_code_options target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-Og>)
  target_link_options(${target} PRIVATE -no-pie)
  if(ORVEX_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=undefined)
  endif()
endfunction()
