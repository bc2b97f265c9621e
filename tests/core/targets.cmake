# The program the kill test saves stores with and kills.
add_executable(core_store_saver "${CMAKE_CURRENT_LIST_DIR}/store_saver.cpp")
target_compile_options(core_store_saver PRIVATE ${SCRIVLET_WARNINGS})
target_link_libraries(core_store_saver PRIVATE scrivlet_test_support scrivlet_app)
add_dependencies(core_test_killed_stores core_store_saver)
target_compile_definitions(core_test_killed_stores PRIVATE SCRIVLET_STORE_SAVER="$<TARGET_FILE:core_store_saver>")
