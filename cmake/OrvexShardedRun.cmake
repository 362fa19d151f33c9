# Runs a test program's whole set of tests in SHARDS processes one after the other
# (GoogleTest's own sharding), and fails when any of them fails. Used for the programs
# whose hundreds of runtimes, each with the CPU Vulkan driver's compiled shaders, would
# otherwise pass the kernel's limit of memory mappings for one process.
#
# Each shard's output is printed when the shard ends, and a failed run ends with the
# last lines of every shard that failed: a log that keeps only its end (CI's) then still
# shows which test of which shard failed, and how, however many shards ran after it.
# BUDGET (seconds, optional) bounds the whole run: a shard still running when it is
# spent is stopped, and what it wrote so far is printed like any other failure's.
if(NOT PROGRAM OR NOT SHARDS)
  message(FATAL_ERROR "OrvexShardedRun needs PROGRAM and SHARDS")
endif()
if(NOT BUDGET)
  set(BUDGET 1750)
endif()

# The last `count` lines of `text`.
function(orvex_last_lines text count result)
  string(LENGTH "${text}" end)
  set(position ${end})
  foreach(unused RANGE 1 ${count})
    if(position LESS_EQUAL 0)
      break()
    endif()
    math(EXPR before "${position} - 1")
    string(SUBSTRING "${text}" 0 ${before} head)
    string(FIND "${head}" "\n" newline REVERSE)
    if(newline LESS 0)
      set(position 0)
      break()
    endif()
    set(position ${newline})
  endforeach()
  string(SUBSTRING "${text}" ${position} -1 tail)
  set(${result} "${tail}" PARENT_SCOPE)
endfunction()

string(TIMESTAMP started "%s" UTC)
set(failed "")
set(tails "")
math(EXPR last "${SHARDS} - 1")
foreach(index RANGE 0 ${last})
  string(TIMESTAMP now "%s" UTC)
  math(EXPR left "${BUDGET} - (${now} - ${started})")
  if(left LESS 1)
    set(left 1)
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env "GTEST_TOTAL_SHARDS=${SHARDS}" "GTEST_SHARD_INDEX=${index}"
    "${PROGRAM}" RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output TIMEOUT ${left})
  message(NOTICE "${output}")
  if(NOT result EQUAL 0)
    list(APPEND failed "${index} (${result})")
    orvex_last_lines("${output}" 25 tail)
    string(APPEND tails "--- the end of shard ${index}'s output (${result}):\n${tail}\n")
  endif()
endforeach()
if(failed)
  message(NOTICE "${tails}")
  message(FATAL_ERROR "Shards that failed: ${failed}")
endif()
