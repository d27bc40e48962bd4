# The fuzz target over `quorvane-db create` descriptions (JSON), included by this folder's
# CMakeLists.txt. Seeds are the project's own descriptions, copied at configure time.
add_executable(fuzz_create_description ${CMAKE_CURRENT_LIST_DIR}/fuzz_create_description.cc)
target_link_libraries(fuzz_create_description PRIVATE quorvane_db_lib quorvane_jet_testing)
target_compile_options(fuzz_create_description PRIVATE ${QUORVANE_WARNINGS})
target_link_options(fuzz_create_description PRIVATE -fsanitize=fuzzer)

set(QUORVANE_CREATE_SEEDS ${CMAKE_CURRENT_BINARY_DIR}/create_seeds)
file(MAKE_DIRECTORY ${QUORVANE_CREATE_SEEDS})
foreach(seed
    ${PROJECT_SOURCE_DIR}/data/sample-database.json
    ${PROJECT_SOURCE_DIR}/tests/e2e/agreement.json
    ${PROJECT_SOURCE_DIR}/tests/e2e/empty_agreement.json)
  if(EXISTS ${seed})
    configure_file(${seed} ${QUORVANE_CREATE_SEEDS}/ COPYONLY)
  endif()
endforeach()
# Every column type of the generic form, with Nulls and the edge values.
file(WRITE ${QUORVANE_CREATE_SEEDS}/every-type.json [=[
{"tables": [{"name": "T", "columns": [
  {"name": "t", "type": "text", "size": 10}, {"name": "m", "type": "memo"},
  {"name": "y", "type": "yes/no"}, {"name": "b", "type": "byte"},
  {"name": "i", "type": "integer"}, {"name": "l", "type": "long"},
  {"name": "s", "type": "single"}, {"name": "d", "type": "double"},
  {"name": "c", "type": "currency"}, {"name": "dt", "type": "datetime"}],
  "rows": [["abc", "long memo text", true, 255, -32768, 2147483647, 1.5, -2.25e300,
            "-12.3456", "1899-12-29T06:00:00.500"],
           [null, null, false, null, null, null, null, null, 0, null]]},
 {"name": "Empty", "columns": [{"name": "x", "type": "text"}], "rows": []}]}
]=])

# A short run for CI over the seeds (the corpus folder is a copy, so new finds stay out of the
# build's seed folder); run the binary by hand on a corpus folder for longer sessions.
add_test(NAME fuzz_create_description_smoke
         COMMAND sh -c "corpus=$(mktemp -d) && cp \"$1\"/* \"$corpus\"/ && \"$0\" -runs=5000 -max_len=65536 -timeout=30 -rss_limit_mb=2048 \"$corpus\"; status=$?; rm -rf \"$corpus\"; exit $status"
                 $<TARGET_FILE:fuzz_create_description> ${QUORVANE_CREATE_SEEDS})
