# Builds the English interface-text table into lk_i18n: the JSON document under assets/ becomes a byte
# array in a generated source file, regenerated whenever the document changes.
set(lk_i18n_document ${PROJECT_SOURCE_DIR}/assets/i18n/english.json)
set(lk_i18n_generated ${CMAKE_CURRENT_BINARY_DIR}/i18n/english_table_document.cpp)
add_custom_command(
  OUTPUT ${lk_i18n_generated}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${lk_i18n_document} -DOUTPUT=${lk_i18n_generated}
          -P ${CMAKE_CURRENT_LIST_DIR}/embed_bytes.cmake
  DEPENDS ${lk_i18n_document} ${CMAKE_CURRENT_LIST_DIR}/embed_bytes.cmake
  COMMENT "Embedding the English interface-text table"
  VERBATIM)
target_sources(lk_i18n PRIVATE ${lk_i18n_generated})

# The texts that state a Windows fact, with what Linux shows instead in each language.
set(lk_i18n_linux_document ${PROJECT_SOURCE_DIR}/assets/i18n/linux.json)
set(lk_i18n_linux_generated ${CMAKE_CURRENT_BINARY_DIR}/i18n/linux_facts_document.cpp)
add_custom_command(
  OUTPUT ${lk_i18n_linux_generated}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${lk_i18n_linux_document} -DOUTPUT=${lk_i18n_linux_generated}
          -DFUNCTION=embedded_linux_document -P ${CMAKE_CURRENT_LIST_DIR}/embed_bytes.cmake
  DEPENDS ${lk_i18n_linux_document} ${CMAKE_CURRENT_LIST_DIR}/embed_bytes.cmake
  COMMENT "Embedding the Linux texts of the interface-text table"
  VERBATIM)
target_sources(lk_i18n PRIVATE ${lk_i18n_linux_generated})
