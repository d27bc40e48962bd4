# Verify: quorvane-db verify against jackcess-check (bench/verify.py).
# `ninja bench_verify` builds the tool and writes bench/results/verify.md.
if(TARGET quorvane-db)
  find_package(Python3 COMPONENTS Interpreter)
  if(Python3_FOUND)
    add_custom_target(bench_verify
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/verify.py ${CMAKE_BINARY_DIR}
              --jackcess ${QUORVANE_JACKCESS_CHECK}
      DEPENDS quorvane-db
      USES_TERMINAL
      COMMENT "Timing quorvane-db verify against jackcess-check")
  endif()
endif()
