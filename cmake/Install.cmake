# What `make install` (scripts/install.sh) and `make package` (CPack) put where, below the prefix:
#   bin/scrivlet                                        the program, run path $ORIGIN/../lib/scrivlet
#   lib/scrivlet/                                       the llama.cpp libraries it runs with
#   share/applications/<desktop-entry id>.desktop       the menu entry and the scrivlet: link handler
#   share/icons/hicolor/{16x16…512x512,scalable}/apps/  its icon
# The desktop entry is written at install time, so its Exec= names the program where this install
# puts it (`cmake --install --prefix` included).

set(SCRIVLET_PRIVATE_LIBRARY_FOLDER "lib/scrivlet")
set(SCRIVLET_ICON_SIZES 16 22 24 32 48 64 128 256 512)

set_target_properties(scrivlet PROPERTIES INSTALL_RPATH "$ORIGIN/../${SCRIVLET_PRIVATE_LIBRARY_FOLDER}")
install(TARGETS scrivlet RUNTIME DESTINATION bin)

# The llama.cpp libraries the program loads, found as the loader finds them from the build tree,
# beside each other with the run path $ORIGIN.
install(CODE "set(scrivlet_program \"$<TARGET_FILE:scrivlet>\")
set(scrivlet_llama_libraries \"${SCRIVLET_LLAMA_PREFIX}/lib\")
set(scrivlet_private_libraries \"${SCRIVLET_PRIVATE_LIBRARY_FOLDER}\")
set(scrivlet_entry_template \"${CMAKE_CURRENT_BINARY_DIR}/scrivlet.desktop.in\")
set(scrivlet_entry_name \"${SCRIVLET_DESKTOP_ENTRY_ID}.desktop\")")
install(SCRIPT "${CMAKE_CURRENT_LIST_DIR}/InstallRuntime.cmake")

# The entry's build-time values now; its Exec= path at install time.
configure_file("${PROJECT_SOURCE_DIR}/resources/scrivlet.desktop.in" "${CMAKE_CURRENT_BINARY_DIR}/scrivlet.desktop.in"
    @ONLY)

# The icon theme's sizes, drawn from the SVG at build time.
add_executable(scrivlet_render_icon "${PROJECT_SOURCE_DIR}/resources/render-icon.cpp")
target_link_libraries(scrivlet_render_icon PRIVATE Qt6::Gui Qt6::Svg)
set(icon_folder "${CMAKE_CURRENT_BINARY_DIR}/icons/hicolor")
set(icon_files)
foreach(size IN LISTS SCRIVLET_ICON_SIZES)
    list(APPEND icon_files "${icon_folder}/${size}x${size}/apps/${SCRIVLET_DESKTOP_ENTRY_ID}.png")
endforeach()
add_custom_command(OUTPUT ${icon_files}
    COMMAND "${CMAKE_COMMAND}" -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:scrivlet_render_icon>
        "${PROJECT_SOURCE_DIR}/resources/icons/scrivlet.svg" "${icon_folder}" "${SCRIVLET_DESKTOP_ENTRY_ID}"
        ${SCRIVLET_ICON_SIZES}
    DEPENDS scrivlet_render_icon "${PROJECT_SOURCE_DIR}/resources/icons/scrivlet.svg"
    COMMENT "Drawing the icon theme's sizes")
add_custom_target(scrivlet_icons ALL DEPENDS ${icon_files})
foreach(size IN LISTS SCRIVLET_ICON_SIZES)
    install(FILES "${icon_folder}/${size}x${size}/apps/${SCRIVLET_DESKTOP_ENTRY_ID}.png"
        DESTINATION "share/icons/hicolor/${size}x${size}/apps")
endforeach()
install(FILES "${PROJECT_SOURCE_DIR}/resources/icons/scrivlet.svg"
    DESTINATION "share/icons/hicolor/scalable/apps" RENAME "${SCRIVLET_DESKTOP_ENTRY_ID}.svg")

# `make package`: a Debian package installing to /usr; its dependencies are read from the
# libraries the program links (dpkg-shlibdeps, from dpkg-dev).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME scrivlet)
set(CPACK_PACKAGE_VENDOR "Vellumark AI")
set(CPACK_PACKAGE_CONTACT "Vellumark AI")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Fix your writing in any app")
set(CPACK_PACKAGE_DESCRIPTION "Rewrites the selected text in place in any application with a local model \
(llama.cpp) or a cloud provider of your choice.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${SCRIVLET_WEBSITE_URL}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so no link names them: Qt's SVG image and icon plugins draw every icon; the
# accessibility bus is how selections are read.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "at-spi2-core")
set(CPACK_OUTPUT_FILE_PREFIX "${PROJECT_BINARY_DIR}")
include(CPack)
