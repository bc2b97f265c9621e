# The desktop tests of the program itself start `scrivlet` beside the Qt text target.

add_dependencies(app_test_shell_desktop platform_qt_text_target scrivlet)
target_compile_definitions(app_test_shell_desktop PRIVATE
    SCRIVLET_PROGRAM="$<TARGET_FILE:scrivlet>"
    SCRIVLET_QT_TEXT_TARGET="$<TARGET_FILE:platform_qt_text_target>")

add_dependencies(app_test_palette_at_launch_desktop platform_qt_text_target scrivlet)
target_compile_definitions(app_test_palette_at_launch_desktop PRIVATE
    SCRIVLET_PROGRAM="$<TARGET_FILE:scrivlet>"
    SCRIVLET_QT_TEXT_TARGET="$<TARGET_FILE:platform_qt_text_target>")

add_dependencies(app_test_scheme_links_desktop scrivlet)
target_compile_definitions(app_test_scheme_links_desktop PRIVATE SCRIVLET_PROGRAM="$<TARGET_FILE:scrivlet>")

# The install test installs the whole build (the program and its icons) into a prefix of its own.
add_dependencies(app_test_install_desktop scrivlet scrivlet_icons)

add_dependencies(app_test_model_download_desktop scrivlet)
target_compile_definitions(app_test_model_download_desktop PRIVATE SCRIVLET_PROGRAM="$<TARGET_FILE:scrivlet>")

add_dependencies(app_test_no_accessibility_bus_desktop platform_qt_text_target scrivlet)
target_compile_definitions(app_test_no_accessibility_bus_desktop PRIVATE
    SCRIVLET_PROGRAM="$<TARGET_FILE:scrivlet>"
    SCRIVLET_QT_TEXT_TARGET="$<TARGET_FILE:platform_qt_text_target>")

add_dependencies(app_test_llama_thread_waiting_desktop scrivlet)
target_compile_definitions(app_test_llama_thread_waiting_desktop PRIVATE SCRIVLET_PROGRAM="$<TARGET_FILE:scrivlet>")

# The screen reader's test reads the program's windows while the fix pipeline runs over the Qt
# text target (tests/support/targets.cmake gives it the accessibility walker).
add_dependencies(app_test_read_by_a_screen_reader_desktop platform_qt_text_target)
target_compile_definitions(app_test_read_by_a_screen_reader_desktop PRIVATE
    SCRIVLET_QT_TEXT_TARGET="$<TARGET_FILE:platform_qt_text_target>")
