# At install time: the documents and the completions with the paths of this installation, the
# manuals gzipped.
# Paths in the sources are those of the Debian package (/usr/...) or of the repository (docs/...).

function(velkaresonyth_absolute directory result)
  if(IS_ABSOLUTE "${directory}")
    set(${result} "${directory}" PARENT_SCOPE)
  else()
    set(${result} "${CMAKE_INSTALL_PREFIX}/${directory}" PARENT_SCOPE)
  endif()
endfunction()

velkaresonyth_absolute("${VELKARESONYTH_DOCDIR}" docDir)
velkaresonyth_absolute("${VELKARESONYTH_DATADIR}/velkaresonyth" dataDir)
velkaresonyth_absolute("${VELKARESONYTH_MANDIR}/man1" manDir)
velkaresonyth_absolute("${VELKARESONYTH_COMPLETIONDIR}" completionDir)

# The text with the package's paths replaced by this installation's, escaped for roff where asked.
function(velkaresonyth_relocate text roff result)
  set(installedDoc "${docDir}")
  set(installedData "${dataDir}")
  if(roff)
    foreach(path installedDoc installedData)
      string(REPLACE "\\" "\\e" ${path} "${${path}}")
      string(REPLACE "-" "\\-" ${path} "${${path}}")
    endforeach()
  endif()
  string(REPLACE "/usr/share/doc/velkaresonyth" "${installedDoc}" text "${text}")
  string(REPLACE "/usr/share/velkaresonyth" "${installedData}" text "${text}")
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

# A staging folder of its own, so that installations made at the same time do not meet.
string(RANDOM LENGTH 12 staging)
set(VELKARESONYTH_STAGING_DIR "${VELKARESONYTH_STAGING_ROOT}/${staging}")
file(MAKE_DIRECTORY "${VELKARESONYTH_STAGING_DIR}/examples")
file(COPY "${VELKARESONYTH_STAGING_ROOT}/changelog" DESTINATION "${VELKARESONYTH_STAGING_DIR}")

file(READ "${VELKARESONYTH_SOURCE_DIR}/packaging/README.installed.md" readme)
velkaresonyth_relocate("${readme}" OFF readme)
file(WRITE "${VELKARESONYTH_STAGING_DIR}/README.md" "${readme}")
file(INSTALL DESTINATION "${docDir}" TYPE FILE FILES "${VELKARESONYTH_STAGING_DIR}/README.md")

# The examples' README speaks from the repository: its Scala files and its chart lie elsewhere here.
file(READ "${VELKARESONYTH_SOURCE_DIR}/examples/README.md" examples)
string(REPLACE "docs/scl/" "/usr/share/velkaresonyth/scl/" examples "${examples}")
string(REPLACE "docs/fifths_and_thirds.png" "examples/fifths_and_thirds.png" examples "${examples}")
string(REPLACE "docs/temperament_intervals.csv" "examples/temperament_intervals.csv" examples "${examples}")
velkaresonyth_relocate("${examples}" OFF examples)
file(WRITE "${VELKARESONYTH_STAGING_DIR}/examples/README.md" "${examples}")
file(INSTALL DESTINATION "${docDir}/examples" TYPE FILE FILES "${VELKARESONYTH_STAGING_DIR}/examples/README.md")

# The file compressed beside itself where gzip is found; -n leaves out its name and time, so that
# the same text always gives the same bytes.
function(velkaresonyth_compressed file result)
  set(${result} "${file}" PARENT_SCOPE)
  if(VELKARESONYTH_GZIP)
    execute_process(COMMAND "${VELKARESONYTH_GZIP}" -9 -n -k -f "${file}" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "gzip could not compress ${file}")
    endif()
    set(${result} "${file}.gz" PARENT_SCOPE)
  endif()
endfunction()

foreach(page velkaresonyth.1 velkaresonyth-midi.1)
  file(READ "${VELKARESONYTH_SOURCE_DIR}/docs/${page}" text)
  velkaresonyth_relocate("${text}" ON text)
  file(WRITE "${VELKARESONYTH_STAGING_DIR}/${page}" "${text}")
  velkaresonyth_compressed("${VELKARESONYTH_STAGING_DIR}/${page}" installed)
  file(INSTALL DESTINATION "${manDir}" TYPE FILE FILES "${installed}")
endforeach()

# The completions offer the installed Scala files from their folder.
file(MAKE_DIRECTORY "${VELKARESONYTH_STAGING_DIR}/completions")
foreach(program velkaresonyth velkaresonyth-midi)
  file(READ "${VELKARESONYTH_SOURCE_DIR}/completions/${program}" text)
  velkaresonyth_relocate("${text}" OFF text)
  file(WRITE "${VELKARESONYTH_STAGING_DIR}/completions/${program}" "${text}")
  file(INSTALL DESTINATION "${completionDir}" TYPE FILE FILES "${VELKARESONYTH_STAGING_DIR}/completions/${program}")
endforeach()

velkaresonyth_compressed("${VELKARESONYTH_STAGING_DIR}/changelog" installed)
file(INSTALL DESTINATION "${docDir}" TYPE FILE FILES "${installed}")
file(REMOVE_RECURSE "${VELKARESONYTH_STAGING_DIR}")
