# The generated effect tables: the tool is built for this machine with the project's
# own flags and turns every table of this folder, in file-name order, into the
# constant arrays that AppendGeneratedShaderEffects walks. A malformed table fails the
# build with the file, the line and the reason.
set(ORVEX_SHADER_EFFECT_TABLE_DIR "${CMAKE_CURRENT_LIST_DIR}")
add_executable(orvex_shader_effect_table_tool "${ORVEX_SHADER_EFFECT_TABLE_DIR}/tool/Main.cpp")
orvex_target_defaults(orvex_shader_effect_table_tool)

file(GLOB ORVEX_SHADER_EFFECT_TABLES CONFIGURE_DEPENDS "${ORVEX_SHADER_EFFECT_TABLE_DIR}/effects-*.tsv")
list(SORT ORVEX_SHADER_EFFECT_TABLES)
set(ORVEX_SHADER_EFFECT_TABLE_GENERATED "${CMAKE_CURRENT_BINARY_DIR}/GeneratedShaderEffectTable.generated.cpp")
add_custom_command(
  OUTPUT "${ORVEX_SHADER_EFFECT_TABLE_GENERATED}"
  COMMAND orvex_shader_effect_table_tool "${ORVEX_SHADER_EFFECT_TABLE_GENERATED}" ${ORVEX_SHADER_EFFECT_TABLES}
  DEPENDS orvex_shader_effect_table_tool ${ORVEX_SHADER_EFFECT_TABLES}
  COMMENT "Generating the shader effect table"
  VERBATIM)
target_sources(OrvexShaderFiltersCore PRIVATE "${ORVEX_SHADER_EFFECT_TABLE_GENERATED}")
