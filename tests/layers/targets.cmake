# The layer check fails on every planted way of breaking the layers (in a scratch project).
add_test(NAME layers_planted COMMAND "${CMAKE_COMMAND}" -E env "CMAKE=${CMAKE_COMMAND}" "NINJA=${CMAKE_MAKE_PROGRAM}"
    python3 "${CMAKE_CURRENT_LIST_DIR}/planted_layers.py")
set_tests_properties(layers_planted PROPERTIES LABELS plain TIMEOUT 300)
