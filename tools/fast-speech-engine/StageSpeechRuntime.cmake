# Copies the Fast engine and the libraries it loads into RUNTIME with the package's
# lock file ("binary" rows: relative path and SHA-256), and the US English model into
# MODEL as a Fast model folder: the acoustic model in am/, the dictionary and the
# language model beside it, and conf/model.conf naming them.
file(MAKE_DIRECTORY "${RUNTIME}")
set(lock "ORVEX_SPEECH_RUNTIME_CURRENT_V1\n")
string(REPLACE "|" ";" entries "${LIBRARIES}")
list(PREPEND entries "${ENGINE}=libvosk.so")
foreach(entry IN LISTS entries)
  string(REGEX REPLACE "=.*$" "" source "${entry}")
  string(REGEX REPLACE "^.*=" "" name "${entry}")
  file(COPY_FILE "${source}" "${RUNTIME}/${name}" ONLY_IF_DIFFERENT)
  file(SHA256 "${RUNTIME}/${name}" digest)
  string(APPEND lock "binary\t${name}\t${digest}\n")
endforeach()
file(WRITE "${RUNTIME}/OrvexSpeechRuntime.current.lock.staging" "${lock}")
file(RENAME "${RUNTIME}/OrvexSpeechRuntime.current.lock.staging" "${RUNTIME}/OrvexSpeechRuntime.current.lock")

file(MAKE_DIRECTORY "${MODEL}/am" "${MODEL}/conf")
file(GLOB acoustic LIST_DIRECTORIES false "${MODEL_SOURCE}/en-us/*")
foreach(source IN LISTS acoustic)
  get_filename_component(name "${source}" NAME)
  file(COPY_FILE "${source}" "${MODEL}/am/${name}" ONLY_IF_DIFFERENT)
endforeach()
foreach(name cmudict-en-us.dict en-us.lm.bin)
  file(COPY_FILE "${MODEL_SOURCE}/${name}" "${MODEL}/${name}" ONLY_IF_DIFFERENT)
endforeach()
file(WRITE "${MODEL}/conf/model.conf" "-dict cmudict-en-us.dict\n-lm en-us.lm.bin\n")
file(TOUCH "${STAMP}")
