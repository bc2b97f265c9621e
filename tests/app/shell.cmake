# The shell's desktop test starts the program itself and drives the platform's Qt text target.
add_dependencies(app_test_shell_desktop scrivlet platform_qt_text_target)
target_compile_definitions(app_test_shell_desktop PRIVATE
    SCRIVLET_EXECUTABLE="$<TARGET_FILE:scrivlet>"
    SCRIVLET_QT_TEXT_TARGET="$<TARGET_FILE:platform_qt_text_target>")
