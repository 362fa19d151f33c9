# The platform chat icons and the guest avatar placeholder the chat and widget templates
# show: drawn at build time by orvex_chat_image_tool into one Resources folder, then
# copied into "<program folder>/Resources" beside every program that renders templates
# (the pictures are resolved beside the running executable).
add_executable(orvex_chat_image_tool "${CMAKE_CURRENT_LIST_DIR}/generator/ChatImages.cpp")
orvex_target_defaults(orvex_chat_image_tool)
target_link_libraries(orvex_chat_image_tool PRIVATE OrvexFoundation)

set(ORVEX_CHAT_IMAGE_DIR "${CMAKE_BINARY_DIR}/chat-images/Resources" CACHE INTERNAL "")
set(ORVEX_CHAT_IMAGE_STAMP "${CMAKE_BINARY_DIR}/chat-images/images.stamp" CACHE INTERNAL "")
add_custom_command(
  OUTPUT "${ORVEX_CHAT_IMAGE_STAMP}"
  COMMAND "${CMAKE_COMMAND}" -E rm -rf "${ORVEX_CHAT_IMAGE_DIR}"
  COMMAND orvex_chat_image_tool "${ORVEX_CHAT_IMAGE_DIR}"
  COMMAND "${CMAKE_COMMAND}" -E touch "${ORVEX_CHAT_IMAGE_STAMP}"
  DEPENDS orvex_chat_image_tool
  COMMENT "Drawing the platform chat icons and the guest placeholder"
  VERBATIM)
add_custom_target(OrvexChatImages DEPENDS "${ORVEX_CHAT_IMAGE_STAMP}")

# Copies the pictures into "<folder>/Resources" (beside what is already there) before
# `target` is built. Programs that share a folder share one copy step: two copies into
# one folder at once would race.
function(orvex_stage_chat_images target folder)
  string(MAKE_C_IDENTIFIER "${folder}" stage_name)
  if(NOT TARGET OrvexChatImages_${stage_name})
    set(stamp "${CMAKE_BINARY_DIR}/chat-images/staged-${stage_name}.stamp")
    add_custom_command(
      OUTPUT "${stamp}"
      COMMAND "${CMAKE_COMMAND}" -E copy_directory "${ORVEX_CHAT_IMAGE_DIR}" "${folder}/Resources"
      COMMAND "${CMAKE_COMMAND}" -E touch "${stamp}"
      DEPENDS "${ORVEX_CHAT_IMAGE_STAMP}"
      COMMENT "Staging the chat pictures into ${folder}"
      VERBATIM)
    add_custom_target(OrvexChatImages_${stage_name} DEPENDS "${stamp}")
    add_dependencies(OrvexChatImages_${stage_name} OrvexChatImages)
  endif()
  add_dependencies(${target} OrvexChatImages_${stage_name})
endfunction()
