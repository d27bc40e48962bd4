set(QUORVANE_DATA_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/bound_list.cc
  ${CMAKE_CURRENT_LIST_DIR}/bound_text_field.cc
  ${CMAKE_CURRENT_LIST_DIR}/data_source.cc
  ${CMAKE_CURRENT_LIST_DIR}/database.cc
  ${CMAKE_CURRENT_LIST_DIR}/recordset.cc
  ${CMAKE_CURRENT_LIST_DIR}/value.cc
)
