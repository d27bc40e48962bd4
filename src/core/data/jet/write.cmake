set(QUORVANE_JET_WRITE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/builder.cc
  ${CMAKE_CURRENT_LIST_DIR}/builder_text.cc
  ${CMAKE_CURRENT_LIST_DIR}/write_boolean.cc
)
