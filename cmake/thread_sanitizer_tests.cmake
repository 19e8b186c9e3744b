# The ThreadSanitizer build (MOR_SANITIZE=thread) keeps only the test files whose
# cases run threads, so that the rest of each test binary is not built for it.
# Not the thumbnails: the image library's workers hand their buffers over through
# GLib's own futex locks, which the sanitizer cannot see, so every library it
# decodes with (PNG, JPEG, TIFF, WebP, zlib, ...) would show as racing.
# A file named here that its binary does not hold stops the configuration: a
# move or a rename has to be followed here.
function(mor_keep_threaded_tests binary)
  get_target_property(sources ${binary} SOURCES)
  set(kept)
  foreach(file IN LISTS ARGN)
    set(found)
    string(LENGTH "/${file}" suffix_length)
    foreach(source IN LISTS sources)
      string(LENGTH "${source}" length)
      set(suffix "")
      if(length GREATER suffix_length)
        math(EXPR from "${length} - ${suffix_length}")
        string(SUBSTRING "${source}" ${from} -1 suffix)
      endif()
      if(source STREQUAL file OR suffix STREQUAL "/${file}")
        list(APPEND found ${source})
      endif()
    endforeach()
    list(LENGTH found count)
    if(NOT count EQUAL 1)
      message(FATAL_ERROR "${binary} holds ${count} files ${file}, not one: see ${CMAKE_CURRENT_LIST_FILE}")
    endif()
    list(APPEND kept ${found})
  endforeach()
  set_property(TARGET ${binary} PROPERTY SOURCES ${kept})
endfunction()

mor_keep_threaded_tests(core_tests services/work/work_sessions_test.cc vault/write_tx_test.cc
                        vault/fulltext_merge_test.cc)
mor_keep_threaded_tests(embed_tests product_workers_test.cc bert_test.cc bert_embedder_test.cc)
mor_keep_threaded_tests(knowledge_tests knowledge_indexer_test.cc download_test.cc)
mor_keep_threaded_tests(app_commands_tests dispatcher_test.cc settings_commands_test.cc knowledge_commands_test.cc)
