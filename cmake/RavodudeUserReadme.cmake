# The README of the release packages and the wheels' description, made from
# the project's README: the blocks between "<!-- package -->" and
# "<!-- /package -->", under the title, with links turned into their text
# (the repository is not at hand inside a package) and no HTML comments.
set(RAVODUDE_USER_README ${PROJECT_BINARY_DIR}/packaging/README.md)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)
file(STRINGS ${PROJECT_SOURCE_DIR}/README.md readme_lines)
set(user_readme_text "# ravodude\n")
set(in_block FALSE)
foreach(line IN LISTS readme_lines)
  if(line STREQUAL "<!-- package -->")
    set(in_block TRUE)
    string(APPEND user_readme_text "\n")
  elseif(line STREQUAL "<!-- /package -->")
    set(in_block FALSE)
  elseif(in_block AND NOT line MATCHES "^<!--.*-->$")
    string(REGEX REPLACE "\\[([^]]*)\\]\\([^)]*\\)" "\\1" line "${line}")
    string(APPEND user_readme_text "${line}\n")
  endif()
endforeach()
if(in_block OR user_readme_text STREQUAL "# ravodude\n")
  message(FATAL_ERROR "README.md: no closed <!-- package --> block")
endif()
file(CONFIGURE OUTPUT ${RAVODUDE_USER_README} CONTENT "${user_readme_text}" @ONLY)
