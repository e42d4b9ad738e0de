# Warnings and sanitizers are set per target, so every target of ours gets the same flags and
# nothing leaks into Qt's own targets.
function(kvo_target_defaults target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
    if(KVO_HAVE_GOLD)
        target_link_options(${target} PRIVATE -fuse-ld=gold)
    endif()
    if(KVO_SANITIZE)
        # Line tables only (after the configuration's -g): the sanitizers' reports keep file and
        # line, and the test build writes and links far less debug information.
        target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                 -fno-sanitize-recover=undefined $<$<CONFIG:Debug>:-g1>)
        target_link_options(${target} PUBLIC -fsanitize=address,undefined)
    endif()
endfunction()

# Compiles resources/<bundle>/ into <target> as the resource bundle <bundle>; every file in the
# folder is taken, under PREFIX, with its path relative to the folder. A static library registers
# the bundle at run time with Q_INIT_RESOURCE(<bundle>).
function(kvo_add_bundle target bundle)
    cmake_parse_arguments(ARG "" "PREFIX" "" ${ARGN})
    if(NOT ARG_PREFIX)
        set(ARG_PREFIX "/")
    endif()
    set(base ${PROJECT_SOURCE_DIR}/resources/${bundle})
    file(GLOB_RECURSE files CONFIGURE_DEPENDS LIST_DIRECTORIES false ${base}/*)
    list(FILTER files EXCLUDE REGEX "/(CMakeLists\\.txt|README\\.md|\\.gitkeep)$")
    qt_add_resources(${target} ${bundle} PREFIX ${ARG_PREFIX} BASE ${base} FILES ${files})
endfunction()

# A layer library compiles its sources in batches, so each batch reads the Qt headers once.
function(kvo_unity_build target)
    if(KVO_UNITY_BUILD)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON)
    endif()
endfunction()
