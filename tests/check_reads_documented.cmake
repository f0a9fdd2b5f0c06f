# The header, the Fortran interface, the README and the packages' README
# made from it say the same, word for word, about which entries of pos and counts each routine reads: the
# paragraph from "Which entries of" to "> 3." must be one text in all of
# them once comment leaders, list bullets, backquotes and line breaks are
# taken out.
# Usage: cmake -DFILES="a;b;..." -P check_reads_documented.cmake
set(reference "")
foreach(file IN LISTS FILES)
  file(READ "${file}" text)
  string(FIND "${text}" "Which entries of" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "${file}: no paragraph on the entries of pos and counts read")
  endif()
  string(SUBSTRING "${text}" ${start} -1 rest)
  string(FIND "${rest}" "> 3." end)
  if(end EQUAL -1)
    message(FATAL_ERROR "${file}: the paragraph on the entries read does not end")
  endif()
  math(EXPR length "${end} + 4")
  string(SUBSTRING "${rest}" 0 ${length} block)
  string(REGEX REPLACE "\n[ \t]*(\\*|!)?[ \t]*(- )?" " " block "${block}")
  string(REPLACE "`" "" block "${block}")
  string(REGEX REPLACE "[ \t]+" " " block "${block}")
  if(reference STREQUAL "")
    set(reference "${block}")
    set(reference_file "${file}")
  elseif(NOT block STREQUAL reference)
    message(FATAL_ERROR "${file} says of the entries read:\n${block}\n\nbut ${reference_file} says:\n${reference}")
  endif()
endforeach()
list(LENGTH FILES count)
message(STATUS "the same paragraph in all ${count} files")
