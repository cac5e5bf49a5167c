# cmake -DOUTPUT=<source.cpp> -DVERSION=<version> -DWORK=<dir> -P licence_texts_build.cmake
set(packages libsqlite3-0 zlib1g libicu72 nlohmann-json3-dev libtomlplusplus-dev libpcre2-8-0 libpng16-16 libstdc++6)
set(text "Larkspan ${VERSION} — third-party licences\n")
foreach(package ${packages})
  set(file /usr/share/doc/${package}/copyright)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "licence text missing: ${file}")
  endif()
  file(READ ${file} body)
  string(APPEND text "\n==================== ${package} ====================\n\n${body}")
endforeach()
file(GLOB blake3_licences /usr/share/cargo/registry/blake3-*/LICENSE)
if(NOT blake3_licences)
  message(FATAL_ERROR "licence text missing: BLAKE3")
endif()
list(GET blake3_licences 0 blake3_licence)
file(READ ${blake3_licence} body)
string(APPEND text "\n==================== BLAKE3 (C implementation) ====================\n\n${body}")

file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/licenses.txt "${text}")
file(ARCHIVE_CREATE OUTPUT ${WORK}/licenses.txt.gz PATHS ${WORK}/licenses.txt FORMAT raw COMPRESSION GZip)

file(READ ${WORK}/licenses.txt.gz hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR byte_count "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
"// Generated from the installed libraries' licence files; do not edit.
#include <cstddef>
#include <string_view>

namespace larkspan::licences {

std::string_view embedded_notices() {
  static const unsigned char bytes[] = {
${bytes}0x00};
  return std::string_view(reinterpret_cast<const char*>(bytes), std::size_t{${byte_count}});
}

}  // namespace larkspan::licences
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
