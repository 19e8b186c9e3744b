# Runs the page build (npm run build in pages/, output pages/dist) and lists
# what it made, one "/path" a line, into LISTING.
# Usage: cmake -DPAGES_DIR=... -DNPM=... -DLISTING=... -P build_pages.cmake
if(NOT EXISTS "${PAGES_DIR}/node_modules")
  message(FATAL_ERROR
    "The pages' npm packages are not installed (${PAGES_DIR}/node_modules is missing).\n"
    "Run scripts/setup.sh, or `npm ci` in pages/, then build again.")
endif()
execute_process(COMMAND "${NPM}" run build WORKING_DIRECTORY "${PAGES_DIR}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "The page build failed (npm run build in ${PAGES_DIR}: ${status}).")
endif()
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${PAGES_DIR}/dist" "${PAGES_DIR}/dist/*")
list(SORT files)
set(text "")
foreach(file IN LISTS files)
  string(APPEND text "/${file}\n")
endforeach()
# Written every time, so the generator runs after every page build.
file(WRITE "${LISTING}" "${text}")
