# What a desktop system needs beside the programs: the manual pages, the manual in the doc
# folder, the menu entry with its icons (cmake/icons.cmake) and AppStream metainfo, and the bash
# completions. debian/ makes the package of it all.

# What only the maintainers can decide is in debian/control: the home page (the AppStream id is
# its host reversed, morvin.example.org giving org.example.morvin; the screenshot is published
# beneath it) and the maintainer's address.
set(DEBIAN_DIR ${CMAKE_SOURCE_DIR}/debian)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${DEBIAN_DIR}/control
                                                               ${DEBIAN_DIR}/changelog)
file(STRINGS ${DEBIAN_DIR}/control homepage_line REGEX "^Homepage: ")
string(REGEX REPLACE "^Homepage: *" "" MORVIN_HOMEPAGE "${homepage_line}")
if(NOT MORVIN_HOMEPAGE MATCHES "^https://([a-z0-9.-]+)$")
  message(FATAL_ERROR "debian/control: no Homepage of the form https://host")
endif()
string(REPLACE "." ";" host_parts "${CMAKE_MATCH_1}")
list(REVERSE host_parts)
list(GET host_parts -1 last_part)
if(NOT last_part STREQUAL "morvin")
  list(APPEND host_parts morvin)  # a home page at example.org gives org.example.morvin
endif()
list(JOIN host_parts "." MORVIN_APP_ID)
set(PKG_DIR ${CMAKE_BINARY_DIR}/packaging)
set(PKG_SOURCE ${CMAKE_SOURCE_DIR}/packaging)

# The releases, newest first, from debian/changelog: each upstream version once, on the date of
# its first entry. The newest is the version being built.
file(STRINGS ${DEBIAN_DIR}/changelog changelog_lines REGEX "^(morvin \\(| -- )")
set(MORVIN_RELEASES "")
set(released "")
set(entry_version "")
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
foreach(line IN LISTS changelog_lines)
  if(line MATCHES "^morvin \\(([^)-]+)(-[^)]*)?\\)")
    set(entry_version ${CMAKE_MATCH_1})
    if(NOT released AND NOT entry_version STREQUAL PROJECT_VERSION)
      message(FATAL_ERROR "debian/changelog is at ${entry_version}, the project at ${PROJECT_VERSION}")
    endif()
  elseif(line MATCHES "  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
    set(day ${CMAKE_MATCH_1})
    set(year ${CMAKE_MATCH_3})
    list(FIND months ${CMAKE_MATCH_2} month)
    math(EXPR month "${month} + 1" OUTPUT_FORMAT DECIMAL)
    if(month LESS 10)
      set(month 0${month})
    endif()
    math(EXPR day "${day}" OUTPUT_FORMAT DECIMAL)  # "5" or "05"
    if(day LESS 10)
      set(day 0${day})
    endif()
    set(entry_date "${year}-${month}-${day}")
    if(NOT entry_version IN_LIST released)
      list(APPEND released "${entry_version}")
    endif()
    set(release_${entry_version} "${entry_date}")  # the older entries come later
  endif()
endforeach()
foreach(version IN LISTS released)
  string(APPEND MORVIN_RELEASES
         "    <release version=\"${version}\" date=\"${release_${version}}\"/>\n")
endforeach()
string(STRIP "${MORVIN_RELEASES}" MORVIN_RELEASES)

# Debian keeps manual pages compressed, without a time stamp in the gzip header.
function(morvin_gzip source output)
  add_custom_command(OUTPUT ${output} COMMAND gzip -9nc ${source} > ${output}
                     DEPENDS ${source} COMMENT "Compressing ${output}")
endfunction()

set(PKG_OUTPUTS)
foreach(page morvin.1 morvin-convert.1)
  configure_file(${CMAKE_SOURCE_DIR}/man/${page} ${PKG_DIR}/${page} @ONLY)
  morvin_gzip(${PKG_DIR}/${page} ${PKG_DIR}/${page}.gz)
  list(APPEND PKG_OUTPUTS ${PKG_DIR}/${page}.gz)
endforeach()
configure_file(${PKG_SOURCE}/morvin.metainfo.xml.in ${PKG_DIR}/${MORVIN_APP_ID}.metainfo.xml @ONLY)
add_custom_target(morvin_packaging ALL DEPENDS ${PKG_OUTPUTS} morvin_icons)

install(FILES ${PKG_DIR}/morvin.1.gz ${PKG_DIR}/morvin-convert.1.gz DESTINATION share/man/man1)
install(FILES ${CMAKE_BINARY_DIR}/MORVIN.DOC DESTINATION share/doc/morvin)
install(FILES ${PKG_SOURCE}/morvin.desktop DESTINATION share/applications
        RENAME ${MORVIN_APP_ID}.desktop)
install(FILES ${PKG_DIR}/${MORVIN_APP_ID}.metainfo.xml DESTINATION share/metainfo)
install(DIRECTORY ${ICON_THEME} DESTINATION share/icons)
install(FILES ${PKG_SOURCE}/morvin.bash DESTINATION share/bash-completion/completions
        RENAME morvin)
install(FILES ${PKG_SOURCE}/morvin-convert.bash DESTINATION share/bash-completion/completions
        RENAME morvin-convert)
