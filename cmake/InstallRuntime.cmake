# Runs at install time (see Install.cmake, which sets the scrivlet_* variables first).

# The llama.cpp libraries, with the names the loader asks for, their run path set to their own folder.
file(GET_RUNTIME_DEPENDENCIES
    EXECUTABLES "${scrivlet_program}"
    RESOLVED_DEPENDENCIES_VAR resolved
    UNRESOLVED_DEPENDENCIES_VAR unresolved
    PRE_INCLUDE_REGEXES "^lib(llama|ggml|mtmd)"
    PRE_EXCLUDE_REGEXES ".*")
if(unresolved)
    message(FATAL_ERROR "The program needs libraries that could not be found: ${unresolved}")
endif()
set(library_folder "${CMAKE_INSTALL_PREFIX}/${scrivlet_private_libraries}")
foreach(library IN LISTS resolved)
    cmake_path(IS_PREFIX scrivlet_llama_libraries "${library}" NORMALIZE from_llama)
    if(NOT from_llama)
        message(FATAL_ERROR "${library} is not from the llama.cpp build in ${scrivlet_llama_libraries}")
    endif()
    file(INSTALL DESTINATION "${library_folder}" TYPE SHARED_LIBRARY FOLLOW_SYMLINK_CHAIN FILES "${library}")
    file(REAL_PATH "${library}" real)
    get_filename_component(real_name "${real}" NAME)
    file(RPATH_SET FILE "$ENV{DESTDIR}${library_folder}/${real_name}" NEW_RPATH "$ORIGIN")
endforeach()

# The desktop entry: Exec= names the installed program, bare where every opener can run it (some
# read the first word of the line without undoing quotes), quoted as the desktop entry format says
# otherwise.
set(program "${CMAKE_INSTALL_PREFIX}/bin/scrivlet")
if(program MATCHES "^[A-Za-z0-9_./+,:@~-]+$")
    set(scrivlet_exec "${program}")
else()
    # Inside the quotes ", `, $ and \ take a backslash and % is doubled; then, as in every value of
    # the file, each backslash is written twice.
    set(quoted "${program}")
    foreach(special IN ITEMS "\\" "\"" "`" "$")
        string(REPLACE "${special}" "\\${special}" quoted "${quoted}")
    endforeach()
    string(REPLACE "%" "%%" quoted "${quoted}")
    string(REPLACE "\\" "\\\\" quoted "${quoted}")
    set(scrivlet_exec "\"${quoted}\"")
endif()
get_filename_component(entry_folder "${scrivlet_entry_template}" DIRECTORY)
configure_file("${scrivlet_entry_template}" "${entry_folder}/install/${scrivlet_entry_name}")
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications" TYPE FILE
    FILES "${entry_folder}/install/${scrivlet_entry_name}")
