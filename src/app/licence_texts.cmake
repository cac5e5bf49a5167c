# Builds the licence texts the program carries into lk_app: the Debian copyright files of the
# libraries it links, and the BLAKE3 licence, joined into one text, gzip-compressed and embedded.
set(lk_licence_generated ${CMAKE_CURRENT_BINARY_DIR}/app/licence_notices_data.cpp)
add_custom_command(
  OUTPUT ${lk_licence_generated}
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${lk_licence_generated} -DVERSION=${PROJECT_VERSION}
          -DWORK=${CMAKE_CURRENT_BINARY_DIR}/app
          -P ${CMAKE_CURRENT_LIST_DIR}/licence_texts_build.cmake
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/licence_texts_build.cmake
  COMMENT "Embedding the third-party licence texts"
  VERBATIM)
target_sources(lk_app PRIVATE ${lk_licence_generated})
