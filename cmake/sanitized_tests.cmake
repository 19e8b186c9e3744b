# The module test binaries that scripts/build.sh builds under the sanitizers,
# run by this build's ctest beside every other suite. The AddressSanitizer build
# (build/asan, with UndefinedBehaviorSanitizer) runs every case, a large binary
# in shards that ctest runs side by side; the ThreadSanitizer build (build/tsan)
# holds only the cases that run threads. The first report ends the binary with
# a failure.
find_program(MOR_LLVM_SYMBOLIZER llvm-symbolizer HINTS /usr/lib/llvm-19/bin)

set(MOR_ASAN_ENVIRONMENT
  "ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:check_initialization_order=1"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
  "ASAN_SYMBOLIZER_PATH=${MOR_LLVM_SYMBOLIZER}")
set(MOR_TSAN_ENVIRONMENT
  "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:external_symbolizer_path=${MOR_LLVM_SYMBOLIZER}")

# One ctest test per shard: asan/core_tests/2of6 runs the binary's second sixth.
function(mor_add_sanitized_test tree binary shards)
  math(EXPR last "${shards} - 1")
  foreach(shard RANGE ${last})
    math(EXPR number "${shard} + 1")
    set(name ${tree}/${binary})
    if(shards GREATER 1)
      set(name ${name}/${number}of${shards})
    endif()
    add_test(NAME ${name} COMMAND ${CMAKE_BINARY_DIR}/${tree}/bin/${binary})
    string(TOUPPER ${tree} tree_upper)
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "${MOR_${tree_upper}_ENVIRONMENT};MOR_TEST_TMP=${CMAKE_BINARY_DIR}/${tree}/test-tmp;GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard}"
      LABELS ${tree})
  endforeach()
endfunction()

mor_add_sanitized_test(asan core_tests 6)
mor_add_sanitized_test(asan embed_tests 2)
mor_add_sanitized_test(asan knowledge_tests 1)
mor_add_sanitized_test(asan app_commands_tests 1)
foreach(binary IN LISTS MOR_SANITIZED_TESTS)
  mor_add_sanitized_test(tsan ${binary} 1)
endforeach()
