# Runs a test program's whole set of tests in SHARDS processes one after the other
# (GoogleTest's own sharding), and fails when any of them fails. Used for the programs
# whose hundreds of runtimes, each with the CPU Vulkan driver's compiled shaders, would
# otherwise pass the kernel's limit of memory mappings for one process.
if(NOT PROGRAM OR NOT SHARDS)
  message(FATAL_ERROR "OrvexShardedRun needs PROGRAM and SHARDS")
endif()
set(failed "")
math(EXPR last "${SHARDS} - 1")
foreach(index RANGE 0 ${last})
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env "GTEST_TOTAL_SHARDS=${SHARDS}" "GTEST_SHARD_INDEX=${index}"
    "${PROGRAM}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    list(APPEND failed "${index} (${result})")
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "Shards that failed: ${failed}")
endif()
