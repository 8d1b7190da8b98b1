# Installs the build into a fresh prefix and checks what arrived: every
# program and tool with its manual page answering --version, the guides with
# their pictures, exactly the project's own sample worlds, a menu entry and
# an icon for each program; then runs the installed demo from a home folder
# that holds no world, as the menu entry does.
# cmake -DBUILD=... -DOUT=... -DPROGRAMS=a;b -DWORLDS=a;b -DVERSION=... -DSOURCE=... -P install_check.cmake
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${OUT}/prefix
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
set(prefix ${OUT}/prefix)

foreach(program ${PROGRAMS})
  foreach(path bin/${program} share/man/man1/${program}.1)
    if(NOT EXISTS ${prefix}/${path})
      message(FATAL_ERROR "not installed: ${path}")
    endif()
  endforeach()
  execute_process(COMMAND ${prefix}/bin/${program} --version RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_QUIET)
  if(NOT status EQUAL 0 OR NOT out MATCHES "${VERSION}")
    message(FATAL_ERROR "${program} --version: status ${status}, '${out}'")
  endif()
endforeach()

foreach(path share/doc/deskvr/README.md share/doc/deskvr/HAND.TXT share/doc/deskvr/docs/stereo/glasses-anaglyph.png
             share/doc/deskvr/docs/gamepad/mapping.png)
  if(NOT EXISTS ${prefix}/${path})
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
# Every picture the README shows is installed beside it.
file(READ ${SOURCE}/README.md readme)
string(REGEX MATCHALL "docs/[A-Za-z0-9_/.-]+\\.png" pictures "${readme}")
foreach(picture ${pictures})
  if(NOT EXISTS "${prefix}/share/doc/deskvr/${picture}")
    message(FATAL_ERROR "the README shows ${picture}, which is not installed")
  endif()
endforeach()

# The sample worlds: the list, all of it and nothing else.
file(GLOB installed RELATIVE ${prefix}/share/deskvr/worlds ${prefix}/share/deskvr/worlds/*)
list(SORT installed)
set(expected ${WORLDS})
list(SORT expected)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed worlds differ from the project's:\n${installed}\n${expected}")
endif()
# The list holds every world file the project keeps (when the sources are a git tree).
find_program(GIT git)
if(GIT AND EXISTS ${SOURCE}/.git)
  execute_process(COMMAND ${GIT} -C ${SOURCE} ls-files worlds OUTPUT_VARIABLE tracked RESULT_VARIABLE status)
  if(status EQUAL 0)
    string(REPLACE "worlds/" "" tracked "${tracked}")
    string(STRIP "${tracked}" tracked)
    string(REPLACE "\n" ";" tracked "${tracked}")
    list(SORT tracked)
    if(NOT tracked STREQUAL expected)
      message(FATAL_ERROR "DESKVR_WORLD_FILES differs from the files of worlds/ in git:\n${expected}\n${tracked}")
    endif()
  endif()
endif()

foreach(program demo hand)
  set(entry ${prefix}/share/applications/deskvr-${program}.desktop)
  if(NOT EXISTS ${entry} OR NOT EXISTS ${prefix}/share/icons/hicolor/scalable/apps/deskvr-${program}.svg)
    message(FATAL_ERROR "no menu entry or icon for ${program}")
  endif()
  file(STRINGS ${entry} exec REGEX "^Exec=")
  string(REGEX REPLACE "^Exec=([^ ]+).*" "\\1" exec "${exec}")
  if(NOT EXISTS ${prefix}/bin/${exec})
    message(FATAL_ERROR "deskvr-${program}.desktop runs '${exec}', which is not installed")
  endif()
endforeach()

# The installed demo from a home folder, as the menu starts it.
set(home ${OUT}/home)
file(MAKE_DIRECTORY ${home})
file(WRITE ${OUT}/tour.txt "wait 500\nkey Left\nkey Left\nkey Up\nwait 300\nsnap ${OUT}/installed.png\nkey q\nkey y\n")
execute_process(COMMAND env -u DESKVR_WORLDS HOME=${home} XDG_CONFIG_HOME=${home}/.config DESKVR_VIDEO=headless
                        DESKVR_SCRIPT=${OUT}/tour.txt DESKVR_TIMEOUT=60 ${prefix}/bin/demo village.fig
                WORKING_DIRECTORY ${home} RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR err MATCHES "Could not open" OR NOT EXISTS ${OUT}/installed.png)
  message(FATAL_ERROR "the installed demo in a home folder: status ${status}\n${err}")
endif()
message(STATUS "installed in ${prefix}; demo's picture from a home folder: ${OUT}/installed.png")
