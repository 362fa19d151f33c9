# Warning and include settings shared by every target of our own code.
# The repository root is the one include root: headers are named by their path,
# for example "foundation/core/CoreResult.h".
function(orvex_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  # The fuzz build uses another compiler, whose warnings the tree is not kept free of.
  if(NOT ORVEX_FUZZ)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
endfunction()

# Collects the sources below a folder; new files are picked up at the next build.
# Build-time programs live in "generator" folders and are not part of the library.
function(orvex_collect_sources out dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS
    "${dir}/*.cpp" "${dir}/*.c")
  list(FILTER found EXCLUDE REGEX "/generator/")
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Adds every subfolder of `dir` that has a CMakeLists.txt, in name order.
function(orvex_add_subfolders dir)
  file(GLOB folders LIST_DIRECTORIES true "${dir}/*")
  foreach(folder IN LISTS folders)
    if(EXISTS "${folder}/CMakeLists.txt")
      add_subdirectory("${folder}")
    endif()
  endforeach()
endfunction()

# Declares one area of the runtime library:
#
#   orvex_add_runtime_area(<target> <folder> [<public deps>...] [PRIVATE <private deps>...])
#
# builds the static archive <target> from every source below <folder> (relative to
# the calling CMakeLists.txt; "." for its own folder), links it to the foundation and
# to the deps, and registers it: the shared library Orvex.Native.Runtime takes the
# objects of every registered area whole, so an area's exports are in the library
# whether or not another area calls them. Tests link the archive itself.
function(orvex_add_runtime_area target folder)
  cmake_path(ABSOLUTE_PATH folder BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE OUTPUT_VARIABLE dir)
  set(public_deps)
  set(private_deps)
  set(mode public)
  foreach(dep IN LISTS ARGN)
    if(dep STREQUAL "PRIVATE")
      set(mode private)
    elseif(dep STREQUAL "PUBLIC")
      set(mode public)
    else()
      list(APPEND ${mode}_deps "${dep}")
    endif()
  endforeach()
  orvex_collect_sources(sources "${dir}")
  # The header keeps an area without sources yet a valid library.
  add_library(${target} STATIC ${sources} "${PROJECT_SOURCE_DIR}/foundation/core/Export.h")
  set_target_properties(${target} PROPERTIES LINKER_LANGUAGE CXX ORVEX_AREA_FOLDER "${dir}")
  orvex_target_defaults(${target})
  target_link_libraries(${target} PUBLIC OrvexFoundation ${public_deps} PRIVATE ${private_deps})
  set_property(GLOBAL APPEND PROPERTY ORVEX_RUNTIME_AREAS ${target})
endfunction()

# Gives the runtime library the objects of every area declared so far (called once,
# deferred to the end of the top-level folder, so areas may be declared anywhere).
function(orvex_link_runtime_areas library)
  get_property(areas GLOBAL PROPERTY ORVEX_RUNTIME_AREAS)
  foreach(area IN LISTS areas)
    target_sources(${library} PRIVATE "$<TARGET_OBJECTS:${area}>")
  endforeach()
  # The archives after the objects bring the areas' own dependencies; every symbol
  # they hold is already defined by then, so no member of them is linked twice.
  target_link_libraries(${library} PRIVATE ${areas})
endfunction()

# The built-in template previews every runtime draws are stored once per build folder:
# the environment entry (for ENVIRONMENT_MODIFICATION) that points runtimes there.
function(orvex_preview_store_environment out)
  set(${out} "ORVEX_BUILT_IN_PREVIEW_CACHE=set:${PROJECT_BINARY_DIR}/built-in-previews" PARENT_SCOPE)
endfunction()

# The sanitizer pass draws the store once, before any test, in a setup test whose leak
# checks are off (tests/CMakeLists.txt): a process that draws built-in previews leaves
# objects of the CPU Vulkan driver behind at exit, and every test process that drew a
# share of an empty store would report them. The properties that make a test wait for it.
function(orvex_preview_store_fixture out)
  if(ORVEX_SANITIZE)
    set(${out} FIXTURES_REQUIRED OrvexBuiltInPreviews PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# Gives every test added so far in the calling folder that environment (tests that
# start the headless host, which would otherwise draw every preview for each fresh HOME).
function(orvex_use_preview_store)
  orvex_preview_store_environment(preview_store)
  get_property(tests DIRECTORY PROPERTY TESTS)
  if(tests)
    set_property(TEST ${tests} APPEND PROPERTY ENVIRONMENT_MODIFICATION "${preview_store}")
    if(ORVEX_SANITIZE)
      set_property(TEST ${tests} APPEND PROPERTY FIXTURES_REQUIRED OrvexBuiltInPreviews)
    endif()
  endif()
endfunction()

# One GoogleTest executable per area: every *_test.cpp below the folder.
function(orvex_add_test_area name dir)
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS "${dir}/*.cpp")
  # modules/ folders hold the sources of libraries the tests load at run time; the
  # area's own CMakeLists.txt builds them.
  list(FILTER tests EXCLUDE REGEX "/modules/")
  # A subfolder with a CMakeLists.txt of its own builds its own target (a stand-in
  # program the tests start, for example); its sources are not tests.
  file(GLOB_RECURSE own_lists "${dir}/*/CMakeLists.txt")
  foreach(own_list IN LISTS own_lists)
    get_filename_component(own_dir "${own_list}" DIRECTORY)
    set(kept)
    foreach(test IN LISTS tests)
      string(FIND "${test}" "${own_dir}/" at)
      if(NOT at EQUAL 0)
        list(APPEND kept "${test}")
      endif()
    endforeach()
    set(tests ${kept})
  endforeach()
  if(NOT tests)
    return()
  endif()
  # support/<name>_main.cpp files are small programs the tests start as child
  # processes; each becomes its own executable in ORVEX_TEST_HELPER_DIR.
  set(helpers ${tests})
  list(FILTER helpers INCLUDE REGEX "/support/[^/]*_main\\.cpp$")
  list(FILTER tests EXCLUDE REGEX "/support/[^/]*_main\\.cpp$")
  add_executable(${name} ${tests})
  orvex_target_defaults(${name})
  orvex_test_code_options(${name})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE ORVEX_TEST_HELPER_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  foreach(helper IN LISTS helpers)
    get_filename_component(helper_name "${helper}" NAME_WE)
    add_executable(${helper_name} "${helper}")
    orvex_target_defaults(${helper_name})
    orvex_test_code_options(${helper_name})
    target_link_libraries(${helper_name} PRIVATE ${ARGN})
    add_dependencies(${name} ${helper_name})
  endforeach()
  # An area may set ORVEX_TEST_LAUNCHER (a command list, for example env(1) with
  # variables) before the call; CTest then starts each of its tests through it.
  if(ORVEX_TEST_LAUNCHER)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${ORVEX_TEST_LAUNCHER}")
  endif()
  orvex_preview_store_environment(preview_store)
  orvex_preview_store_fixture(preview_fixture)
  # An area whose every test keeps several cores busy (peer processes, encoders, a whole
  # runtime) sets ORVEX_TEST_PROCESSORS before the call: ctest then counts each of its
  # tests as that many of its parallel jobs instead of starting them beside a full set
  # of others, where their real-time deadlines would starve.
  set(processors)
  if(ORVEX_TEST_PROCESSORS)
    set(processors PROCESSORS ${ORVEX_TEST_PROCESSORS})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
    PROPERTIES ENVIRONMENT "ORVEX_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    ENVIRONMENT_MODIFICATION "${preview_store}" ${preview_fixture} ${processors})
  # Every test runs in a process of its own above; in the release build the whole
  # program runs once more in one process, where a test that leans on what an earlier
  # one left behind (the environment, a process-wide catalog, a file) fails although it
  # passes alone. Its high cost makes ctest start it first, beside the single tests. The
  # sanitizer pass leaves it out: what it finds does not depend on the sanitizers, and
  # there it would run longer than all the single tests together.
  # An area may set ORVEX_WHOLE_PROGRAM_SHARDS before the call: the whole program then
  # runs in that many processes one after the other (cmake/OrvexShardedRun.cmake).
  if(NOT ORVEX_SANITIZE AND ORVEX_WHOLE_PROGRAM_SHARDS)
    add_test(NAME ${name}.WholeProgram
      COMMAND "${CMAKE_COMMAND}" "-DPROGRAM=$<TARGET_FILE:${name}>" "-DSHARDS=${ORVEX_WHOLE_PROGRAM_SHARDS}"
        -P "${PROJECT_SOURCE_DIR}/cmake/OrvexShardedRun.cmake")
  elseif(NOT ORVEX_SANITIZE)
    add_test(NAME ${name}.WholeProgram COMMAND ${name})
  endif()
  if(NOT ORVEX_SANITIZE)
    set_tests_properties(${name}.WholeProgram PROPERTIES
      ENVIRONMENT "ORVEX_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}" ENVIRONMENT_MODIFICATION "${preview_store}"
      COST 1000000 TIMEOUT 1800 ${processors})
  endif()
endfunction()
