# The bundled sound effects library: synthesized at build time by
# orvex_sound_effects_library_tool into one folder, then copied into
# "<payload root>/Resources/SFXLibrary" beside every program that plays sound effects
# (the payload root is the folder of the binary that holds the runtime code).
add_executable(orvex_sound_effects_library_tool "${CMAKE_CURRENT_LIST_DIR}/generator/SoundEffectsLibrary.cpp")
orvex_target_defaults(orvex_sound_effects_library_tool)

set(ORVEX_SFX_LIBRARY_DIR "${CMAKE_BINARY_DIR}/sfx-library/SFXLibrary" CACHE INTERNAL "")
set(ORVEX_SFX_LIBRARY_STAMP "${CMAKE_BINARY_DIR}/sfx-library/SFXLibrary.stamp" CACHE INTERNAL "")
add_custom_command(
  OUTPUT "${ORVEX_SFX_LIBRARY_STAMP}"
  COMMAND "${CMAKE_COMMAND}" -E rm -rf "${ORVEX_SFX_LIBRARY_DIR}"
  COMMAND orvex_sound_effects_library_tool "${ORVEX_SFX_LIBRARY_DIR}"
  COMMAND "${CMAKE_COMMAND}" -E touch "${ORVEX_SFX_LIBRARY_STAMP}"
  DEPENDS orvex_sound_effects_library_tool
  COMMENT "Synthesizing the bundled sound effects"
  VERBATIM)
add_custom_target(OrvexSoundEffectsLibrary DEPENDS "${ORVEX_SFX_LIBRARY_STAMP}")

function(orvex_stage_sound_effects target folder)
  string(MAKE_C_IDENTIFIER "${target}" stage_name)
  set(destination "${folder}/Resources/SFXLibrary")
  set(stamp "${CMAKE_BINARY_DIR}/sfx-library/staged-${stage_name}.stamp")
  add_custom_command(
    OUTPUT "${stamp}"
    COMMAND "${CMAKE_COMMAND}" -E rm -rf "${destination}"
    COMMAND "${CMAKE_COMMAND}" -E copy_directory "${ORVEX_SFX_LIBRARY_DIR}" "${destination}"
    COMMAND "${CMAKE_COMMAND}" -E touch "${stamp}"
    DEPENDS "${ORVEX_SFX_LIBRARY_STAMP}"
    COMMENT "Staging the bundled sound effects beside ${target}"
    VERBATIM)
  add_custom_target(OrvexSoundEffects_${stage_name} DEPENDS "${stamp}")
  add_dependencies(OrvexSoundEffects_${stage_name} OrvexSoundEffectsLibrary)
  add_dependencies(${target} OrvexSoundEffects_${stage_name})
endfunction()

# The runtime library's payload root is its own folder.
get_target_property(ORVEX_SFX_RUNTIME_DIR Orvex.Native.Runtime BINARY_DIR)
orvex_stage_sound_effects(Orvex.Native.Runtime "${ORVEX_SFX_RUNTIME_DIR}")
