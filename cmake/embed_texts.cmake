# Writes a C++ source that holds the given text files as string literals, in
# the order given: `std::string_view NAME[]` with one entry per file.
# Usage: cmake -DOUTPUT=out.cc -DNAME=symbol -DNAMESPACE=ns -DINPUTS="a|b|c" -P embed_texts.cmake
string(REPLACE "|" ";" INPUTS "${INPUTS}")
set(body "// Generated from the files it embeds; edit those instead.\n#include <string_view>\n\nnamespace ${NAMESPACE} {\n\nextern const std::string_view ${NAME}[];\nconst std::string_view ${NAME}[] = {\n")
foreach(input IN LISTS INPUTS)
  file(READ "${input}" text)
  string(FIND "${text}" ")moraine_text\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${input} contains the raw-string delimiter")
  endif()
  string(APPEND body "    R\"moraine_text(${text})moraine_text\",\n")
endforeach()
string(APPEND body "};\n\n}  // namespace ${NAMESPACE}\n")
file(WRITE "${OUTPUT}.tmp" "${body}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
