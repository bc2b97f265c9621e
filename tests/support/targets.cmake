# The accessibility client that reads a program's windows as a screen reader does
# (AccessibilityWalker.h starts it), and the desktop tests that run it against our windows.
add_executable(support_accessibility_walker "${CMAKE_CURRENT_LIST_DIR}/accessibility_walker.c")
target_compile_options(support_accessibility_walker PRIVATE ${SCRIVLET_WARNINGS})
target_link_libraries(support_accessibility_walker PRIVATE PkgConfig::ATSPI)

foreach(test IN ITEMS app_test_read_by_a_screen_reader_desktop)
    add_dependencies(${test} support_accessibility_walker)
    target_compile_definitions(${test} PRIVATE
        SCRIVLET_ACCESSIBILITY_WALKER="$<TARGET_FILE:support_accessibility_walker>")
endforeach()
# Typing waits for the walker's walks, which take long on a busy machine.
set_tests_properties(app_test_read_by_a_screen_reader_desktop PROPERTIES TIMEOUT 900)
