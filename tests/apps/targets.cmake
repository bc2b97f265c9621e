# `make test-apps` (scripts/test-apps.sh) runs this against the apps people write in; it is not
# part of `make test`.
add_executable(apps_check "${CMAKE_CURRENT_LIST_DIR}/apps_check.cpp")
target_compile_options(apps_check PRIVATE ${SCRIVLET_WARNINGS})
target_link_libraries(apps_check PRIVATE scrivlet_test_support scrivlet_app Qt6::Test)
set_target_properties(apps_check PROPERTIES EXCLUDE_FROM_ALL TRUE)
