# Writes a small page build with awkward file names for the generator's tests.
# Usage: cmake -DDIST=folder -DSTAMP=file -P make_fixture_dist.cmake
file(REMOVE_RECURSE "${DIST}")
file(WRITE "${DIST}/index.html" "<!doctype html><title>fixture</title>\n")
file(WRITE "${DIST}/q\"uote?.js" "export const q = \"?\";\n")
file(WRITE "${DIST}/back\\slash.css" "a { content: \"\\\\\"; }\n")
file(WRITE "${DIST}/comma,name with space.json" "{\"a\": [1, 2, 3]}\n")
file(WRITE "${DIST}/nested/deep/ünïcødé.svg" "<svg xmlns=\"http://www.w3.org/2000/svg\"/>\n")
file(WRITE "${DIST}/empty.woff2" "")
string(REPEAT "0123456789abcdef" 4096 long)
file(WRITE "${DIST}/assets/long-??=.bin" "${long}")
file(WRITE "${STAMP}" "")
