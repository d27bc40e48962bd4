# The canonical table printer (`tables`, `dump`); a library so that tests can call it directly.
add_library(quorvane_dump_format STATIC ${CMAKE_CURRENT_LIST_DIR}/dump_format.cc)
target_include_directories(quorvane_dump_format PUBLIC ${PROJECT_SOURCE_DIR}/tools)
target_compile_options(quorvane_dump_format PRIVATE ${QUORVANE_WARNINGS})
target_link_libraries(quorvane_dump_format PUBLIC quorvane_jet)
# The date mapping must round after every operation, as JavaScript does: no fused multiply-add.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/dump_format.cc PROPERTIES
  COMPILE_OPTIONS -ffp-contract=off)
