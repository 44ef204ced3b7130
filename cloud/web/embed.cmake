# Writes a C++ source holding the web page's files as byte arrays, each under its name.
# Called with -DOUT=<source> -DFILES=<name>=<path>,<name>=<path>,...
string(REPLACE "," ";" entries "${FILES}")
set(arrays "")
set(table "")
set(i 0)
foreach(entry IN LISTS entries)
  string(FIND "${entry}" "=" eq)
  string(SUBSTRING "${entry}" 0 ${eq} name)
  math(EXPR from "${eq} + 1")
  string(SUBSTRING "${entry}" ${from} -1 path)
  file(READ "${path}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND arrays "const unsigned char file${i}[] = {${bytes}};\n")
  string(APPEND table "    {\"${name}\", {reinterpret_cast<const char*>(file${i}), sizeof file${i}}},\n")
  math(EXPR i "${i} + 1")
endforeach()
file(WRITE "${OUT}.new" "// The web page's files, embedded when the cloud is built.
#include \"cloud/web_files.h\"

namespace cloud::web {
namespace {
${arrays}
const File kFiles[] = {
${table}};
}  // namespace

std::span<const File> files() {
    return kFiles;
}

}  // namespace cloud::web
")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
