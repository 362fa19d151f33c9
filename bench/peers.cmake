# Peers the JSON reader benchmark measures against. They are Debian packages used by
# the benchmarks only; the engine itself never links them.
if(TARGET bench_json_reader)
  find_package(nlohmann_json QUIET)
  find_package(simdjson QUIET)
  find_package(RapidJSON QUIET)
  if(TARGET nlohmann_json::nlohmann_json)
    target_link_libraries(bench_json_reader PRIVATE nlohmann_json::nlohmann_json)
    target_compile_definitions(bench_json_reader PRIVATE ORVEX_BENCH_NLOHMANN=1)
  endif()
  if(TARGET simdjson::simdjson)
    target_link_libraries(bench_json_reader PRIVATE simdjson::simdjson)
    target_compile_definitions(bench_json_reader PRIVATE ORVEX_BENCH_SIMDJSON=1)
  endif()
  if(RapidJSON_FOUND OR RAPIDJSON_INCLUDE_DIRS)
    target_include_directories(bench_json_reader SYSTEM PRIVATE ${RAPIDJSON_INCLUDE_DIRS})
    target_compile_definitions(bench_json_reader PRIVATE ORVEX_BENCH_RAPIDJSON=1)
  endif()
endif()

# The changing clock text benchmark lays text out with the graphics area and measures
# Pango's own rendering into a FreeType bitmap beside it.
if(TARGET bench_text_clock)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(ORVEX_BENCH_PANGOFT2 REQUIRED IMPORTED_TARGET pangoft2)
  target_link_libraries(bench_text_clock PRIVATE OrvexRuntimeGraphics PkgConfig::ORVEX_BENCH_PANGOFT2)
endif()

# The diagnostic log benchmark writes through the operations area and measures
# spdlog's flushing file sink writing the same lines beside it.
if(TARGET bench_diagnostic_log)
  target_link_libraries(bench_diagnostic_log PRIVATE OrvexRuntimeOps)
  find_package(spdlog QUIET)
  if(TARGET spdlog::spdlog)
    target_link_libraries(bench_diagnostic_log PRIVATE spdlog::spdlog)
    target_compile_definitions(bench_diagnostic_log PRIVATE ORVEX_BENCH_SPDLOG=1)
  endif()
endif()
