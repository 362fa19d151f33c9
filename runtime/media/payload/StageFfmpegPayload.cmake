# Build step (cmake -P): copies the files of one payload folder (the FFmpeg libraries
# and programs, the NDI bridge and runtime, the OMT libraries) into a "Tools/<name>"
# folder as plain files, or writes the size and SHA-256 table of every payload file
# as C++ source, one row per file below "Tools/ffmpeg", "Tools/ndi" and "Tools/omt".
#   -DMODE=stage -DDESTINATION=<folder> -DSOURCES=<src=name|...>
#   -DMODE=table -DOUTPUT=<file.cpp> -DSOURCES=<src=name|...> [-DNDI_SOURCES=...] [-DOMT_SOURCES=...]
string(REPLACE "|" ";" entries "${SOURCES}")
if(MODE STREQUAL "stage")
  file(MAKE_DIRECTORY "${DESTINATION}")
  foreach(entry IN LISTS entries)
    string(REGEX REPLACE "=.*$" "" source "${entry}")
    string(REGEX REPLACE "^.*=" "" name "${entry}")
    # A link would not survive the check against the table; copy the file itself.
    if(IS_SYMLINK "${DESTINATION}/${name}")
      file(REMOVE "${DESTINATION}/${name}")
    endif()
    file(COPY_FILE "${source}" "${DESTINATION}/${name}" ONLY_IF_DIFFERENT)
    file(CHMOD "${DESTINATION}/${name}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
         GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endforeach()
elseif(MODE STREQUAL "table")
  set(rows "")
  foreach(folder ffmpeg ndi omt)
    if(folder STREQUAL "ffmpeg")
      set(folder_entries ${entries})
    elseif(folder STREQUAL "ndi")
      string(REPLACE "|" ";" folder_entries "${NDI_SOURCES}")
    else()
      string(REPLACE "|" ";" folder_entries "${OMT_SOURCES}")
    endif()
    foreach(entry IN LISTS folder_entries)
      string(REGEX REPLACE "=.*$" "" source "${entry}")
      string(REGEX REPLACE "^.*=" "" name "${entry}")
      file(SIZE "${source}" size)
      file(SHA256 "${source}" digest)
      string(TOUPPER "${digest}" digest)
      string(APPEND rows "    {\"Tools/${folder}/${name}\", ${size}u, \"${digest}\"},\n")
    endforeach()
  endforeach()
  file(WRITE "${OUTPUT}.tmp"
"// Generated at build time from the staged payload. Do not edit.
#include \"runtime/media/payload/MediaPayloadPackages.h\"

namespace Orvex::Platform::Media
{

namespace
{
constexpr PayloadDigestRow Rows[] = {
${rows}};
} // namespace

std::span<const PayloadDigestRow> CompiledPayloadDigestTable() noexcept
{
    return Rows;
}

} // namespace Orvex::Platform::Media
")
  file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
  file(REMOVE "${OUTPUT}.tmp")
else()
  message(FATAL_ERROR "unknown MODE ${MODE}")
endif()
