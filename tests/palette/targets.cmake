# The preview's desktop test opens the panel over the Qt text target, as over the app the user
# works in (tests/platform/targets.cmake builds it).
add_dependencies(palette_test_preview_keyboard_desktop platform_qt_text_target)
target_compile_definitions(palette_test_preview_keyboard_desktop PRIVATE
    SCRIVLET_QT_TEXT_TARGET="$<TARGET_FILE:platform_qt_text_target>")

# The clicks' desktop test runs the whole fix pipeline over the Qt text target.
add_dependencies(palette_test_preview_clicks_desktop platform_qt_text_target)
target_compile_definitions(palette_test_preview_clicks_desktop PRIVATE
    SCRIVLET_QT_TEXT_TARGET="$<TARGET_FILE:platform_qt_text_target>")
