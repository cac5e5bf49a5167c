# cmake -DINPUT=<file> -DOUTPUT=<source.cpp> [-DFUNCTION=<name>] -P embed_bytes.cmake
# Writes a C++ source that defines larkspan::i18n::<name>() (embedded_table_document unless given)
# over the bytes of INPUT.
if(NOT FUNCTION)
  set(FUNCTION embedded_table_document)
endif()
get_filename_component(input_name "${INPUT}" NAME)
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR byte_count "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${input_name}; do not edit.
#include <cstddef>
#include <string_view>

namespace larkspan::i18n {

std::string_view ${FUNCTION}() {
  static const unsigned char bytes[] = {
${bytes}0x00};
  return std::string_view(reinterpret_cast<const char*>(bytes), std::size_t{${byte_count}});
}

}  // namespace larkspan::i18n
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
