# Localization catalogs: the catalog sources below catalog/ are merged at build time
# into compressed tables compiled into OrvexFoundation, and a check fails the build
# when code uses a key literal that the en-US catalog lacks.
set(ORVEX_LOCALIZATION_DIR "${CMAKE_CURRENT_LIST_DIR}")
set(ORVEX_LOCALIZATION_CATALOG_DIR "${ORVEX_LOCALIZATION_DIR}/catalog")
set(ORVEX_LOCALIZATION_BINARY_DIR "${CMAKE_CURRENT_BINARY_DIR}/localization")

# The build-time tool: built for this machine with the project's own flags (also
# under the sanitizers) and run during the build.
add_executable(orvex_catalog_tool
  "${ORVEX_LOCALIZATION_DIR}/generator/Main.cpp"
  "${ORVEX_LOCALIZATION_DIR}/generator/CatalogSources.cpp"
  "${ORVEX_LOCALIZATION_DIR}/generator/CatalogGenerator.cpp"
  "${ORVEX_LOCALIZATION_DIR}/generator/KeyCheck.cpp")
orvex_target_defaults(orvex_catalog_tool)
target_link_libraries(orvex_catalog_tool PRIVATE ZLIB::ZLIB)

file(GLOB_RECURSE ORVEX_LOCALIZATION_CATALOG_SOURCES CONFIGURE_DEPENDS "${ORVEX_LOCALIZATION_CATALOG_DIR}/*.tsv")
list(SORT ORVEX_LOCALIZATION_CATALOG_SOURCES)
# A removed source file changes this list, and through it reruns both steps.
string(REPLACE ";" "\n" ORVEX_LOCALIZATION_SOURCE_LIST "${ORVEX_LOCALIZATION_CATALOG_SOURCES}")
file(CONFIGURE OUTPUT "${ORVEX_LOCALIZATION_BINARY_DIR}/catalog-sources.txt"
  CONTENT "${ORVEX_LOCALIZATION_SOURCE_LIST}\n")

set(ORVEX_LOCALIZATION_GENERATED "${ORVEX_LOCALIZATION_BINARY_DIR}/LocalizationCatalogData.generated.cpp")
add_custom_command(
  OUTPUT "${ORVEX_LOCALIZATION_GENERATED}"
  COMMAND orvex_catalog_tool generate "${ORVEX_LOCALIZATION_CATALOG_DIR}" "${ORVEX_LOCALIZATION_GENERATED}"
  DEPENDS orvex_catalog_tool ${ORVEX_LOCALIZATION_CATALOG_SOURCES}
          "${ORVEX_LOCALIZATION_BINARY_DIR}/catalog-sources.txt"
  COMMENT "Compiling the localization catalogs"
  VERBATIM)
target_sources(OrvexFoundation PRIVATE "${ORVEX_LOCALIZATION_GENERATED}")

# The key literal check scans every source folder of the libraries and the host.
set(ORVEX_LOCALIZATION_SCAN_ROOTS)
set(ORVEX_LOCALIZATION_SCAN_PATTERNS)
foreach(folder foundation runtime browser-common automation tools host)
  list(APPEND ORVEX_LOCALIZATION_SCAN_ROOTS "${PROJECT_SOURCE_DIR}/${folder}")
  foreach(extension h hh hpp hxx inl ipp c cc cpp cxx m mm)
    list(APPEND ORVEX_LOCALIZATION_SCAN_PATTERNS "${PROJECT_SOURCE_DIR}/${folder}/*.${extension}")
  endforeach()
endforeach()
file(GLOB_RECURSE ORVEX_LOCALIZATION_SCANNED_SOURCES CONFIGURE_DEPENDS ${ORVEX_LOCALIZATION_SCAN_PATTERNS})
list(FILTER ORVEX_LOCALIZATION_SCANNED_SOURCES EXCLUDE REGEX "/generator/")

set(ORVEX_LOCALIZATION_CHECK_STAMP "${ORVEX_LOCALIZATION_BINARY_DIR}/key-check.stamp")
add_custom_command(
  OUTPUT "${ORVEX_LOCALIZATION_CHECK_STAMP}"
  COMMAND orvex_catalog_tool check "${ORVEX_LOCALIZATION_CATALOG_DIR}" "${ORVEX_LOCALIZATION_CHECK_STAMP}"
          ${ORVEX_LOCALIZATION_SCAN_ROOTS}
  DEPENDS orvex_catalog_tool ${ORVEX_LOCALIZATION_CATALOG_SOURCES} ${ORVEX_LOCALIZATION_SCANNED_SOURCES}
          "${ORVEX_LOCALIZATION_BINARY_DIR}/catalog-sources.txt"
  COMMENT "Checking localization key literals"
  VERBATIM)
# Part of every build, but nothing waits for it: a missing key fails the build
# without holding back the compilation of everything else.
add_custom_target(OrvexLocalizationKeyCheck ALL DEPENDS "${ORVEX_LOCALIZATION_CHECK_STAMP}")
