# The program's icons, drawn from the toolbar picture at build time: the hicolor theme installed
# for the menu entry, and the window's own icon compiled into morvin.
find_library(SPNG_LIB spng REQUIRED)
add_executable(icongen ${CMAKE_SOURCE_DIR}/packaging/icongen.cpp)
target_link_libraries(icongen PRIVATE morvin_formats ${SPNG_LIB})
target_compile_options(icongen PRIVATE ${MORVIN_WARNINGS})
set(ICON_THEME ${CMAKE_BINARY_DIR}/packaging/hicolor)
set(WINDOW_ICON_INC ${GEN_DIR}/window_icon.inc)
add_custom_command(OUTPUT ${ICON_THEME}/scalable/apps/morvin.svg ${WINDOW_ICON_INC}
                   COMMAND icongen ${CMAKE_BINARY_DIR}/TOOLS.ICO ${ICON_THEME} ${WINDOW_ICON_INC}
                   DEPENDS icongen ${CMAKE_BINARY_DIR}/TOOLS.ICO
                   COMMENT "Drawing the icons from TOOLS.ICO")
add_custom_target(morvin_icons DEPENDS ${ICON_THEME}/scalable/apps/morvin.svg ${WINDOW_ICON_INC})
