# Each subsystem folder is one library whose sources are the folder's own files, so adding a file
# never means editing a build list. model/, engines/ and memory/ stay free of Qt Widgets.

set(SCRIVLET_WARNINGS -Wall -Wextra -Wno-missing-field-initializers)

# lld (scripts/setup.sh installs it) links the many test programs, each holding most of the program,
# in a fraction of the default linker's time.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" SCRIVLET_HAVE_LLD)
if(SCRIVLET_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
endif()

# Debug information stays in a .dwo file beside each object instead of being copied into every
# program that links it: the test programs each hold most of the program, and with it inline the
# build took 16 GB of disk, enough to fill a CI machine's disk in the middle of linking. The name
# tables the compiler adds for such objects are turned by lld into one compact index for gdb, and
# what stays in the programs is compressed.
include(CheckCXXCompilerFlag)
check_cxx_compiler_flag(-gsplit-dwarf SCRIVLET_HAVE_SPLIT_DWARF)
check_linker_flag(CXX "-fuse-ld=lld;-Wl,--gdb-index;-Wl,--compress-debug-sections=zlib" SCRIVLET_HAVE_LLD_DEBUG_INDEX)
if(SCRIVLET_HAVE_SPLIT_DWARF)
    add_compile_options($<$<CONFIG:Debug,RelWithDebInfo>:-gsplit-dwarf>)
    if(SCRIVLET_HAVE_LLD AND SCRIVLET_HAVE_LLD_DEBUG_INDEX)
        add_link_options($<$<CONFIG:Debug,RelWithDebInfo>:-Wl,--gdb-index,--compress-debug-sections=zlib>)
    endif()
endif()

# scrivlet_library(<target> SOURCES <files…> LINK <libraries…>): a static library, or an interface
# library while the folder is still empty.
function(scrivlet_library target)
    cmake_parse_arguments(LIBRARY "" "" "SOURCES;LINK" ${ARGN})
    set(compiled ${LIBRARY_SOURCES})
    list(FILTER compiled INCLUDE REGEX "\\.(c|cpp)$")
    if(compiled)
        add_library(${target} STATIC ${LIBRARY_SOURCES})
        target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}/src")
        target_compile_options(${target} PRIVATE ${SCRIVLET_WARNINGS})
        target_link_libraries(${target} PUBLIC ${LIBRARY_LINK})
    else()
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE "${PROJECT_SOURCE_DIR}/src")
        target_link_libraries(${target} INTERFACE ${LIBRARY_LINK})
    endif()
endfunction()

# scrivlet_layer(<name> [EXCLUDE <subfolder>] LINK <libraries…>): the library scrivlet_<name> of the
# calling folder, without the files of the subfolder named by EXCLUDE.
function(scrivlet_layer name)
    cmake_parse_arguments(LAYER "" "EXCLUDE" "LINK" ${ARGN})
    file(GLOB_RECURSE layer_sources CONFIGURE_DEPENDS
        "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h" "${CMAKE_CURRENT_SOURCE_DIR}/*.c")
    if(LAYER_EXCLUDE)
        list(FILTER layer_sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${LAYER_EXCLUDE}/")
    endif()
    scrivlet_library(scrivlet_${name} SOURCES ${layer_sources} LINK ${LAYER_LINK})
endfunction()

# scrivlet_write_layer_links(): writes layer-links.txt in the build folder, one line per target of
# the build: its name, a tab and the libraries it links (LINK_LIBRARIES, INTERFACE_LINK_LIBRARIES).
# scripts/check_layers.py reads it; call it at the end of the top folder, after every link is known.
function(scrivlet_write_layer_links)
    set(lines "")
    set(folders "${PROJECT_SOURCE_DIR}")
    while(folders)
        list(POP_FRONT folders folder)
        get_property(subfolders DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
        list(APPEND folders ${subfolders})
        get_property(targets DIRECTORY "${folder}" PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS targets)
            set(links "")
            foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
                get_target_property(value ${target} ${property})
                if(value)
                    list(APPEND links ${value})
                endif()
            endforeach()
            string(APPEND lines "${target}\t${links}\n")
        endforeach()
    endwhile()
    file(CONFIGURE OUTPUT "${PROJECT_BINARY_DIR}/layer-links.txt" CONTENT "${lines}" @ONLY)
endfunction()
