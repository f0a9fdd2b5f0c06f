# The README and the pages of docs/ that the release packages carry, and the
# wheels' description, made from the project's by tools/package_docs.py
# under packaging/ in the build tree: the README is the project README's
# "<!-- package -->" blocks; a link to a file that the packages lack becomes
# its text. The pages are those for users of the module, not those about
# this source tree, and the changelog. Made where Python is found; the packages need them.
set(RAVODUDE_PACKAGED_PAGES
  docs/model.md docs/curves.png docs/curves.gp docs/exactness.md docs/floating-point.md docs/diagnostic-line.md
  docs/python.md docs/matlab-octave.md docs/ravodude-eval.md docs/installing.md docs/windows.md docs/speed.md
  docs/versioning.md CHANGELOG.md)
set(RAVODUDE_USER_README ${PROJECT_BINARY_DIR}/packaging/README.md)
set(RAVODUDE_WHEEL_DESCRIPTION ${PROJECT_BINARY_DIR}/packaging/description.md)
list(TRANSFORM RAVODUDE_PACKAGED_PAGES PREPEND ${PROJECT_BINARY_DIR}/packaging/
     OUTPUT_VARIABLE RAVODUDE_PACKAGED_PAGE_FILES)

# Any Python 3 will do: a program, not FindPython, whose queries of the
# interpreter would cost every configure seconds.
find_program(RAVODUDE_PYTHON3 NAMES python3)
if(RAVODUDE_PYTHON3)
  list(TRANSFORM RAVODUDE_PACKAGED_PAGES PREPEND ${PROJECT_SOURCE_DIR}/ OUTPUT_VARIABLE sources)
  add_custom_command(
    OUTPUT ${RAVODUDE_USER_README} ${RAVODUDE_WHEEL_DESCRIPTION} ${RAVODUDE_PACKAGED_PAGE_FILES}
    COMMAND ${RAVODUDE_PYTHON3} ${PROJECT_SOURCE_DIR}/tools/package_docs.py ${PROJECT_BINARY_DIR}/packaging
            ${RAVODUDE_PACKAGED_PAGES}
    DEPENDS ${PROJECT_SOURCE_DIR}/tools/package_docs.py ${PROJECT_SOURCE_DIR}/tools/markdown_links.py
            ${PROJECT_SOURCE_DIR}/README.md ${sources}
    COMMENT "The packages' README and pages"
    VERBATIM)
  add_custom_target(ravodude_user_docs ALL
    DEPENDS ${RAVODUDE_USER_README} ${RAVODUDE_WHEEL_DESCRIPTION} ${RAVODUDE_PACKAGED_PAGE_FILES})
elseif(RAVODUDE_PACKAGE)
  message(FATAL_ERROR "The release packages' README and pages are made by Python 3, which was not found")
else()
  message(STATUS "Python 3 not found: the packages' README and pages are not made")
endif()
