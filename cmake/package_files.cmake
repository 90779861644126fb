# The files a Debian package wants beside the program, made at configure time
# from the files kept in the tree:
#   tx2velkara.1.gz   the manual page, with the version from project() and
#                     the copyright file's path under the install prefix
#                     (made again when installing, under the prefix then)
#   tx2velkara-make-demo-disk.1.gz  the demo disk generator's
#   changelog.gz      doc/changelog (Debian's changelog format), signed by
#                     TX2VELKARA_MAINTAINER
#   copyright         LICENSE in Debian's machine-readable copyright format
# and TX2VELKARA_DESCRIPTION, the README's "What it does" section wrapped for
# the package's extended description.

# gzip at its best and without the name or time stamp, so that the same input
# gives the same bytes.
find_program(GZIP_PROGRAM gzip REQUIRED)
function(tx_gzip input output)
  execute_process(COMMAND "${GZIP_PROGRAM}" -9 -n -c "${input}" OUTPUT_FILE "${output}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${input} failed")
  endif()
endfunction()

# The copyright file where this build installs it; an install under another
# prefix (cmake --install --prefix, a package) rewrites it (CMakeLists.txt).
set(TX2VELKARA_COPYRIGHT_FILE ${CMAKE_INSTALL_FULL_DOCDIR}/copyright)
foreach(page tx2velkara tx2velkara-make-demo-disk)
  configure_file(doc/${page}.1 ${CMAKE_BINARY_DIR}/${page}.1 @ONLY)
  tx_gzip(${CMAKE_BINARY_DIR}/${page}.1 ${CMAKE_BINARY_DIR}/${page}.1.gz)
endforeach()
# Each entry is signed by the package's maintainer, as its control file is.
configure_file(doc/changelog ${CMAKE_BINARY_DIR}/changelog @ONLY)
tx_gzip(${CMAKE_BINARY_DIR}/changelog ${CMAKE_BINARY_DIR}/changelog.gz)

# Debian's copyright format wants the licence text indented by one blank, and
# an empty line as " .".
file(READ LICENSE licence)
string(FIND "${licence}" "Permission is hereby granted" start)
string(SUBSTRING "${licence}" ${start} -1 licence)
string(STRIP "${licence}" licence)
string(REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REPLACE "\n" "\n " licence "${licence}")
file(WRITE ${CMAKE_BINARY_DIR}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: tx2velkara

Files: *
Copyright: 2026 The tx2velkara developers
License: Expat
 ${licence}
")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS LICENSE README.md)

# The README's "What it does" section without its heading and markup, each
# paragraph wrapped to 79 columns (the package's lines carry one blank more).
file(READ README.md readme)
string(FIND "${readme}" "\n## What it does" start)
string(SUBSTRING "${readme}" ${start} -1 section)
string(REGEX REPLACE "^\n## [^\n]*\n+" "" section "${section}")
string(FIND "${section}" "\n## " end)
string(SUBSTRING "${section}" 0 ${end} section)
# Semicolons would split the lists below; a control character stands in.
string(ASCII 31 semicolon)
string(REPLACE "`" "" section "${section}")
string(REPLACE ";" "${semicolon}" section "${section}")
# CPack writes the text into a CMake script between quotes.
string(REPLACE "\"" "\\\"" section "${section}")
string(STRIP "${section}" section)
string(REGEX REPLACE "\n\n+" ";" paragraphs "${section}")
set(TX2VELKARA_DESCRIPTION "")
foreach(paragraph IN LISTS paragraphs)
  string(REGEX REPLACE "[ \n]+" ";" words "${paragraph}")
  set(line "")
  foreach(word IN LISTS words)
    string(LENGTH "${line} ${word}" length)
    if(line STREQUAL "")
      set(line "${word}")
    elseif(length GREATER 79)
      string(APPEND TX2VELKARA_DESCRIPTION "${line}\n")
      set(line "${word}")
    else()
      string(APPEND line " ${word}")
    endif()
  endforeach()
  string(APPEND TX2VELKARA_DESCRIPTION "${line}\n\n")
endforeach()
string(STRIP "${TX2VELKARA_DESCRIPTION}" TX2VELKARA_DESCRIPTION)
string(REPLACE "${semicolon}" ";" TX2VELKARA_DESCRIPTION "${TX2VELKARA_DESCRIPTION}")
