# What an installation holds, and the Debian package made from it by cpack -G DEB.
include(GNUInstallDirs)

# bash-completion reads a command's completion from its completionsdir under the same prefix.
set(VELKARESONYTH_BASH_COMPLETION_DIR "" CACHE STRING
    "Where the bash completions go, relative to the prefix (default: bash-completion's completionsdir)")
if(VELKARESONYTH_BASH_COMPLETION_DIR STREQUAL "")
  set(VELKARESONYTH_BASH_COMPLETION_DIR ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_get_variable(BASH_COMPLETION_COMPLETIONSDIR bash-completion completionsdir)
    pkg_get_variable(BASH_COMPLETION_PREFIX bash-completion prefix)
    string(FIND "${BASH_COMPLETION_COMPLETIONSDIR}" "${BASH_COMPLETION_PREFIX}/" underPrefix)
    if(BASH_COMPLETION_PREFIX AND underPrefix EQUAL 0)
      string(LENGTH "${BASH_COMPLETION_PREFIX}/" prefixLength)
      string(SUBSTRING "${BASH_COMPLETION_COMPLETIONSDIR}" ${prefixLength} -1 VELKARESONYTH_BASH_COMPLETION_DIR)
    endif()
  endif()
endif()

install(TARGETS velkaresonyth velkaresonyth-midi RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
file(GLOB EXAMPLE_FILES ${PROJECT_SOURCE_DIR}/examples/*.txt)
install(FILES ${EXAMPLE_FILES} examples/chorale.mid examples/make_chorale_midi.py docs/temperaments.png
        docs/fifths_and_thirds.png docs/library_temperaments.png docs/library_fifths_and_thirds.png
        docs/temperament_intervals.csv docs/temperament_deviations.csv
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
file(GLOB SCALA_FILES ${PROJECT_SOURCE_DIR}/docs/scl/*.scl ${PROJECT_SOURCE_DIR}/docs/scl/*.kbm)
install(FILES ${SCALA_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/velkaresonyth/scl)
# The copyright file in Debian's machine-readable form: the LICENSE file's holders and its text
# after the copyright line, each line indented, each empty line a lone ".".
string(REPLACE "Copyright (c) " "" VELKARESONYTH_COPYRIGHT_HOLDERS "${VELKARESONYTH_COPYRIGHT_LINE}")
file(READ LICENSE licence)
string(FIND "${licence}" "${VELKARESONYTH_COPYRIGHT_LINE}\n\n" copyrightAt)
string(LENGTH "${VELKARESONYTH_COPYRIGHT_LINE}\n\n" copyrightLength)
math(EXPR textAt "${copyrightAt} + ${copyrightLength}")
string(SUBSTRING "${licence}" ${textAt} -1 licence)
string(STRIP "${licence}" licence)
string(REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REPLACE "\n" "\n " licence "${licence}")
set(VELKARESONYTH_LICENCE_PARAGRAPHS " ${licence}")
configure_file(packaging/copyright.in ${PROJECT_BINARY_DIR}/installed-documents/copyright @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/installed-documents/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
set(VELKARESONYTH_PACKAGE_MAINTAINER "Velkaresonyth developers <velkaresonyth@example.org>" CACHE STRING
    "The maintainer that the Debian package and its changelog name")
configure_file(packaging/changelog.in ${PROJECT_BINARY_DIR}/installed-documents/changelog @ONLY)

# The documents and the completions name the places of the installation, which are known only
# when it is made.
find_program(VELKARESONYTH_GZIP gzip)
install(CODE "
  set(VELKARESONYTH_SOURCE_DIR \"${PROJECT_SOURCE_DIR}\")
  set(VELKARESONYTH_STAGING_ROOT \"${PROJECT_BINARY_DIR}/installed-documents\")
  set(VELKARESONYTH_GZIP \"${VELKARESONYTH_GZIP}\")
  set(VELKARESONYTH_DOCDIR \"${CMAKE_INSTALL_DOCDIR}\")
  set(VELKARESONYTH_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
  set(VELKARESONYTH_MANDIR \"${CMAKE_INSTALL_MANDIR}\")
  set(VELKARESONYTH_COMPLETIONDIR \"${VELKARESONYTH_BASH_COMPLETION_DIR}\")
  include(\"${PROJECT_SOURCE_DIR}/packaging/install_documents.cmake\")
")

set(CPACK_PACKAGE_NAME velkaresonyth)
set(CPACK_PACKAGE_VENDOR "The Velkaresonyth authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "render note lists as sine, organ or harpsichord tones in historical temperaments")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "velkaresonyth reads a plain-text list of notes and writes a WAV file in which
every note sounds as a sine, organ or harpsichord tone, at 4000 to 96000
samples per second, tuned in one of twelve temperaments (equal, just,
Pythagorean and nine historical ones) against the pitch standard, key, octave
stretch and tempo chosen; with upper partials, tempered intervals beat as on
real instruments. velkaresonyth-midi turns Standard MIDI Files into note
lists, retuned by Scala scales if asked.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VELKARESONYTH_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The documents are written with the prefix they will have, not the staging folder's.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
