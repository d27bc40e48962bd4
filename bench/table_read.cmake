# Table read: quorvane-db dump against mdb-json and the jet-oracle (bench/table_read.py).
# `ninja bench_table_read` builds the tool and writes bench/results/table_read.md.
if(TARGET quorvane-db)
  find_package(Python3 COMPONENTS Interpreter)
  set(oracle_args)
  if(QUORVANE_JET_ORACLE)
    set(oracle_args --oracle ${QUORVANE_JET_ORACLE})
  endif()
  if(Python3_FOUND)
    add_custom_target(bench_table_read
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/table_read.py ${CMAKE_BINARY_DIR}
              ${oracle_args}
      DEPENDS quorvane-db
      USES_TERMINAL
      COMMENT "Timing quorvane-db dump against mdb-json and the jet-oracle")
  endif()
endif()
