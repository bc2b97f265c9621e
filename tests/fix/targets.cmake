# The text bridge's desktop test drives the platform's text target applications
# (tests/platform/targets.cmake builds the Qt one).
find_program(SCRIVLET_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)

add_dependencies(fix_test_text_bridge_desktop platform_qt_text_target)
target_compile_definitions(fix_test_text_bridge_desktop PRIVATE
    SCRIVLET_QT_TEXT_TARGET="$<TARGET_FILE:platform_qt_text_target>"
    SCRIVLET_SYSTEM_PYTHON="${SCRIVLET_SYSTEM_PYTHON}"
    SCRIVLET_GTK_TEXT_TARGET="${PROJECT_SOURCE_DIR}/tests/platform/gtk_text_target.py"
    SCRIVLET_TK_TEXT_TARGET="${PROJECT_SOURCE_DIR}/tests/platform/tk_text_target.py")

add_dependencies(fix_test_fix_coordinator_desktop platform_qt_text_target platform_clipboard_owner)
target_compile_definitions(fix_test_fix_coordinator_desktop PRIVATE
    SCRIVLET_QT_TEXT_TARGET="$<TARGET_FILE:platform_qt_text_target>"
    SCRIVLET_CLIPBOARD_OWNER="$<TARGET_FILE:platform_clipboard_owner>"
    SCRIVLET_SYSTEM_PYTHON="${SCRIVLET_SYSTEM_PYTHON}"
    SCRIVLET_GTK_TEXT_TARGET="${PROJECT_SOURCE_DIR}/tests/platform/gtk_text_target.py"
    SCRIVLET_TK_TEXT_TARGET="${PROJECT_SOURCE_DIR}/tests/platform/tk_text_target.py")

add_dependencies(fix_test_shortcut_windows_desktop platform_qt_text_target)
target_compile_definitions(fix_test_shortcut_windows_desktop PRIVATE
    SCRIVLET_QT_TEXT_TARGET="$<TARGET_FILE:platform_qt_text_target>"
    SCRIVLET_SYSTEM_PYTHON="${SCRIVLET_SYSTEM_PYTHON}"
    SCRIVLET_GTK_TEXT_TARGET="${PROJECT_SOURCE_DIR}/tests/platform/gtk_text_target.py"
    SCRIVLET_TK_TEXT_TARGET="${PROJECT_SOURCE_DIR}/tests/platform/tk_text_target.py")

add_dependencies(fix_test_clipboard_owners_desktop platform_qt_text_target platform_clipboard_owner)
target_compile_definitions(fix_test_clipboard_owners_desktop PRIVATE
    SCRIVLET_QT_TEXT_TARGET="$<TARGET_FILE:platform_qt_text_target>"
    SCRIVLET_CLIPBOARD_OWNER="$<TARGET_FILE:platform_clipboard_owner>"
    SCRIVLET_SYSTEM_PYTHON="${SCRIVLET_SYSTEM_PYTHON}"
    SCRIVLET_GTK_TEXT_TARGET="${PROJECT_SOURCE_DIR}/tests/platform/gtk_text_target.py"
    SCRIVLET_TK_TEXT_TARGET="${PROJECT_SOURCE_DIR}/tests/platform/tk_text_target.py")

# The write-back after the user moved, one program per kind of app, so that each (a browser
# starts anew for every row) has ctest's time limit of its own.
foreach(moved IN ITEMS fix_test_write_back_after_the_user_moved_desktop
        fix_test_write_back_after_the_user_moved_in_chromium_desktop
        fix_test_write_back_after_the_user_moved_in_firefox_desktop)
    add_dependencies(${moved} platform_qt_text_target)
    target_compile_definitions(${moved} PRIVATE
        SCRIVLET_QT_TEXT_TARGET="$<TARGET_FILE:platform_qt_text_target>"
        SCRIVLET_SYSTEM_PYTHON="${SCRIVLET_SYSTEM_PYTHON}"
        SCRIVLET_GTK_TEXT_TARGET="${PROJECT_SOURCE_DIR}/tests/platform/gtk_text_target.py"
        SCRIVLET_TK_TEXT_TARGET="${PROJECT_SOURCE_DIR}/tests/platform/tk_text_target.py")
endforeach()

add_dependencies(fix_test_write_back_where_the_text_is_desktop platform_qt_text_target)
target_compile_definitions(fix_test_write_back_where_the_text_is_desktop PRIVATE
    SCRIVLET_QT_TEXT_TARGET="$<TARGET_FILE:platform_qt_text_target>"
    SCRIVLET_SYSTEM_PYTHON="${SCRIVLET_SYSTEM_PYTHON}"
    SCRIVLET_GTK_TEXT_TARGET="${PROJECT_SOURCE_DIR}/tests/platform/gtk_text_target.py"
    SCRIVLET_TK_TEXT_TARGET="${PROJECT_SOURCE_DIR}/tests/platform/tk_text_target.py")

add_dependencies(fix_test_paste_taken_desktop platform_clipboard_follower)
target_compile_definitions(fix_test_paste_taken_desktop PRIVATE
    SCRIVLET_CLIPBOARD_FOLLOWER="$<TARGET_FILE:platform_clipboard_follower>")
