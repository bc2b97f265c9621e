# The applications the platform's desktop tests drive, and where the tests find them.
add_executable(platform_qt_text_target "${CMAKE_CURRENT_LIST_DIR}/qt_text_target.cpp")
target_compile_options(platform_qt_text_target PRIVATE ${SCRIVLET_WARNINGS})
target_link_libraries(platform_qt_text_target PRIVATE Qt6::Widgets)

# The GTK target needs Debian's own Python, which has the GObject bindings (python3-gi); another
# python3 earlier on the PATH usually lacks them.
find_program(SCRIVLET_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)

# A clipboard owner that answers slowly, never, or quits in the middle of a large answer.
add_executable(platform_clipboard_owner "${CMAKE_CURRENT_LIST_DIR}/clipboard_owner.cpp")
target_compile_options(platform_clipboard_owner PRIVATE ${SCRIVLET_WARNINGS})
target_link_libraries(platform_clipboard_owner PRIVATE PkgConfig::XCB)

file(GLOB platform_desktop_tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/test_*_desktop.cpp")
foreach(source IN LISTS platform_desktop_tests)
    get_filename_component(name "${source}" NAME_WE)
    add_dependencies(platform_${name} platform_qt_text_target)
    target_compile_definitions(platform_${name} PRIVATE
        SCRIVLET_QT_TEXT_TARGET="$<TARGET_FILE:platform_qt_text_target>"
        SCRIVLET_SYSTEM_PYTHON="${SCRIVLET_SYSTEM_PYTHON}"
        SCRIVLET_GTK_TEXT_TARGET="${CMAKE_CURRENT_LIST_DIR}/gtk_text_target.py")
endforeach()

# A window that may read every new clipboard owner's text on its own, and pastes only when asked
# to, in one read or in two as a browser does.
add_executable(platform_clipboard_follower "${CMAKE_CURRENT_LIST_DIR}/clipboard_follower.cpp")
target_compile_options(platform_clipboard_follower PRIVATE ${SCRIVLET_WARNINGS})
target_link_libraries(platform_clipboard_follower PRIVATE PkgConfig::XCB)

# The shortcuts' notices test counts the program's key grab requests as the X server records them.
target_link_libraries(platform_test_global_shortcuts_notices_desktop PRIVATE PkgConfig::XCB_RECORD)

# A program built on the platform library that one test starts, found through `definition`.
function(scrivlet_platform_test_program test program definition)
    add_executable(platform_${program} "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${program}.cpp")
    target_compile_options(platform_${program} PRIVATE ${SCRIVLET_WARNINGS})
    target_link_libraries(platform_${program} PRIVATE scrivlet_platform)
    add_dependencies(platform_${test} platform_${program})
    target_compile_definitions(platform_${test} PRIVATE ${definition}="$<TARGET_FILE:platform_${program}>")
endfunction()

# The program the termination test asks to end while its main thread is busy.
scrivlet_platform_test_program(test_termination_signals termination_target SCRIVLET_TERMINATION_TARGET)
# The program the restart test starts, which starts itself again with a setting in its environment.
scrivlet_platform_test_program(test_program_restart restart_target SCRIVLET_RESTART_TARGET)
