# What a desktop system and a Debian package need beside the programs: the manual pages, the
# manual in the doc folder with the copyright and the changelog, the menu entry with its icons
# and AppStream metainfo, and morvin-convert's bash completion; then CPack's .deb of it all.

# The project's home, from which the AppStream id and the screenshot's address follow.
set(MORVIN_HOMEPAGE "https://morvin.example" CACHE STRING "MORVIN's home page")
set(MORVIN_APP_ID "example.morvin.MORVIN")
set(PKG_DIR ${CMAKE_BINARY_DIR}/packaging)
set(PKG_SOURCE ${CMAKE_SOURCE_DIR}/packaging)

# The changelog's newest entry is the version being packaged.
file(STRINGS ${PKG_SOURCE}/changelog changelog_head LIMIT_COUNT 1)
string(REGEX MATCH "\\(([^)]+)\\)" changelog_version "${changelog_head}")
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog is at ${CMAKE_MATCH_1}, the project at ${PROJECT_VERSION}")
endif()

# Debian keeps manual pages and changelogs compressed, without a time stamp in the gzip header.
function(morvin_gzip source output)
  add_custom_command(OUTPUT ${output} COMMAND gzip -9nc ${source} > ${output}
                     DEPENDS ${source} COMMENT "Compressing ${output}")
endfunction()

set(PKG_OUTPUTS)
# The manual pages' headers name the version as @MORVIN_VERSION@.
set(MORVIN_VERSION ${PROJECT_VERSION})
foreach(page morvin.1 morvin-convert.1)
  configure_file(${CMAKE_SOURCE_DIR}/man/${page} ${PKG_DIR}/${page} @ONLY)
  morvin_gzip(${PKG_DIR}/${page} ${PKG_DIR}/${page}.gz)
  list(APPEND PKG_OUTPUTS ${PKG_DIR}/${page}.gz)
endforeach()
morvin_gzip(${PKG_SOURCE}/changelog ${PKG_DIR}/changelog.gz)
list(APPEND PKG_OUTPUTS ${PKG_DIR}/changelog.gz)
configure_file(${PKG_SOURCE}/morvin.metainfo.xml.in ${PKG_DIR}/${MORVIN_APP_ID}.metainfo.xml @ONLY)

# The icons from the toolbar picture, drawn with the converter's PNG writer.
add_executable(icongen ${PKG_SOURCE}/icongen.cpp)
target_link_libraries(icongen PRIVATE morvin_convert_lib)
target_compile_options(icongen PRIVATE ${MORVIN_WARNINGS})
set(ICON_THEME ${PKG_DIR}/hicolor)
add_custom_command(OUTPUT ${ICON_THEME}/scalable/apps/morvin.svg
                   COMMAND icongen ${CMAKE_BINARY_DIR}/TOOLS.ICO ${ICON_THEME}
                   DEPENDS icongen ${CMAKE_BINARY_DIR}/TOOLS.ICO
                   COMMENT "Drawing the menu icons from TOOLS.ICO")
list(APPEND PKG_OUTPUTS ${ICON_THEME}/scalable/apps/morvin.svg)
add_custom_target(morvin_packaging ALL DEPENDS ${PKG_OUTPUTS})

install(FILES ${PKG_DIR}/morvin.1.gz ${PKG_DIR}/morvin-convert.1.gz DESTINATION share/man/man1)
install(FILES ${CMAKE_BINARY_DIR}/MORVIN.DOC ${PKG_SOURCE}/copyright ${PKG_DIR}/changelog.gz
        DESTINATION share/doc/morvin)
install(FILES ${PKG_SOURCE}/morvin.desktop DESTINATION share/applications
        RENAME ${MORVIN_APP_ID}.desktop)
install(FILES ${PKG_DIR}/${MORVIN_APP_ID}.metainfo.xml DESTINATION share/metainfo)
install(DIRECTORY ${ICON_THEME} DESTINATION share/icons)
install(FILES ${PKG_SOURCE}/lintian-overrides DESTINATION share/lintian/overrides RENAME morvin)
install(FILES ${PKG_SOURCE}/morvin-convert.bash DESTINATION share/bash-completion/completions
        RENAME morvin-convert)

# The .deb (scripts/package.sh): its library dependencies from dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME morvin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${MORVIN_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER
    "MORVIN maintainers <maintainers@users.noreply.c-seed-d2489c41.example>")
# The first line is the summary, the rest the long description (CPack indents its lines).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "paint program for the pictures of QuickBasic programs
MORVIN is a paint program for the 320x200, 256-colour screen of QuickBasic
and QB64 programs (SCREEN 13), re-created from a DOS original: a toolbar of
sixteen buttons, a canvas, a colour strip and two message rows, in a window.
.
A box of the picture is saved as a BSV file (BASIC's BSAVE format, for
BLOAD and PUT) or as MRG text of PSET and LINE statements to merge into a
program; palettes are kept in palette files, and GIF87a pictures can be
imported. morvin-convert turns PNG, GIF, BMP and JPEG pictures into these
files and back.")
include(CPack)
