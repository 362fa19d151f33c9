# The built-in luma wipe images: drawn at build time by orvex_luma_wipe_tool into one
# folder, then copied into "<payload root>/Resources/Transitions/LumaWipes" beside
# every program that resolves luma wipes (the payload root is the folder of the
# binary that holds the runtime code).
add_executable(orvex_luma_wipe_tool "${CMAKE_CURRENT_LIST_DIR}/generator/LumaWipeImages.cpp")
orvex_target_defaults(orvex_luma_wipe_tool)
target_link_libraries(orvex_luma_wipe_tool PRIVATE OrvexFoundation)

set(ORVEX_LUMA_WIPE_IMAGE_DIR "${CMAKE_BINARY_DIR}/luma-wipes/images" CACHE INTERNAL "")
set(ORVEX_LUMA_WIPE_IMAGE_STAMP "${CMAKE_BINARY_DIR}/luma-wipes/images.stamp" CACHE INTERNAL "")
add_custom_command(
  OUTPUT "${ORVEX_LUMA_WIPE_IMAGE_STAMP}"
  COMMAND "${CMAKE_COMMAND}" -E rm -rf "${ORVEX_LUMA_WIPE_IMAGE_DIR}"
  COMMAND orvex_luma_wipe_tool "${ORVEX_LUMA_WIPE_IMAGE_DIR}"
  COMMAND "${CMAKE_COMMAND}" -E touch "${ORVEX_LUMA_WIPE_IMAGE_STAMP}"
  DEPENDS orvex_luma_wipe_tool
  COMMENT "Drawing the luma wipe images"
  VERBATIM)
add_custom_target(OrvexLumaWipeImages DEPENDS "${ORVEX_LUMA_WIPE_IMAGE_STAMP}")

function(orvex_stage_luma_wipes target folder)
  string(MAKE_C_IDENTIFIER "${target}" stage_name)
  set(destination "${folder}/Resources/Transitions/LumaWipes")
  set(stamp "${CMAKE_BINARY_DIR}/luma-wipes/staged-${stage_name}.stamp")
  add_custom_command(
    OUTPUT "${stamp}"
    COMMAND "${CMAKE_COMMAND}" -E rm -rf "${destination}"
    COMMAND "${CMAKE_COMMAND}" -E copy_directory "${ORVEX_LUMA_WIPE_IMAGE_DIR}" "${destination}"
    COMMAND "${CMAKE_COMMAND}" -E touch "${stamp}"
    DEPENDS "${ORVEX_LUMA_WIPE_IMAGE_STAMP}"
    COMMENT "Staging the luma wipe images beside ${target}"
    VERBATIM)
  add_custom_target(OrvexLumaWipes_${stage_name} DEPENDS "${stamp}")
  add_dependencies(OrvexLumaWipes_${stage_name} OrvexLumaWipeImages)
  add_dependencies(${target} OrvexLumaWipes_${stage_name})
endfunction()

# The runtime library's payload root is its own folder.
get_target_property(ORVEX_LUMA_WIPE_RUNTIME_DIR Orvex.Native.Runtime BINARY_DIR)
orvex_stage_luma_wipes(Orvex.Native.Runtime "${ORVEX_LUMA_WIPE_RUNTIME_DIR}")
