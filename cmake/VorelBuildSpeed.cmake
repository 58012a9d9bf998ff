# Compile time from a clean folder (CI builds everything three times, from nothing).
#
# Most of a source's compile time is parsing the framework's headers (and GoogleTest's) again;
# the code of the source itself is the smaller part. A unity build compiles a target's sources a
# few at a time, each batch as one source that includes them, so those headers are parsed once a
# batch instead of once a file. The code compiled is the same; what changes is that sources of a
# batch share one translation unit, so two of them must not define the same name in an anonymous
# namespace or as a static (the build fails if they do: rename one).
#
# It is the developer's choice (a batch is recompiled whole after an edit to any of its files,
# so an edit-build-test loop is quicker without it); tools/run-tests.sh turns it on.
option(VOREL_UNITY_BUILD "Compile our libraries and test executables a batch of sources at a time" OFF)
# A batch's own code compiles in a few seconds; the headers it parses once take most of its time.
# 32 holds each test executable in one batch (the processor's 19 sources took 89 s as batches of
# 16 and 3, 52 s as one; the editor's 30 took 71 s as two batches and 62 s as one).
set(VOREL_UNITY_BATCH_SIZE 32 CACHE STRING "Sources per batch in a unity build")

# vorel_build_speed(TARGET): the compile-time settings for one target of ours. A source with
# options of its own (the engine's -O3 and AVX2 sources) is compiled alone, as CMake does for any
# source with its own COMPILE_OPTIONS.
function(vorel_build_speed target)
    if(VOREL_UNITY_BUILD)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON
                                                   UNITY_BUILD_BATCH_SIZE ${VOREL_UNITY_BATCH_SIZE})
    endif()
endfunction()

# vorel_build_speed_for_our_targets(): vorel_build_speed on every target of ours in this folder and
# the folders below: the ones named vorel_* that compile with our warnings (vorel_warnings). The
# framework (vorel_juce, already one source a module), the generated picture data and the targets
# the framework's plug-in rules make (Vorel, Vorel_VST3) are left as they are. Called once, at the
# end of the top-level CMakeLists.txt, so a new target or folder needs no line of its own.
function(vorel_build_speed_for_our_targets)
    vorel_our_targets(targets)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
            continue()
        endif()
        get_target_property(links ${target} LINK_LIBRARIES)
        if("vorel_warnings" IN_LIST links)
            vorel_build_speed(${target})
        endif()
    endforeach()
endfunction()

# ThreadSanitizer's build runs only the tests labelled "concurrent" (tools/run-tests.sh): a test
# whose name holds "Concurrent", or any test of an executable made with ALL_CONCURRENT
# (tests/CMakeLists.txt). A test's name is written in its own source, so a source without the
# word holds no such test, and such a build need not compile it; it runs exactly the tests it
# would run with every source compiled. Sources that are not tests (their names do not end in
# Tests.cpp: rigs, support) are always kept.
option(VOREL_CONCURRENT_TESTS_ONLY "Compile only the test sources that hold tests labelled concurrent" OFF)

# vorel_keep_concurrent_test_sources(SOURCES_VARIABLE ALL_CONCURRENT): drops from the list in
# SOURCES_VARIABLE, in a VOREL_CONCURRENT_TESTS_ONLY build, the test sources without a concurrent
# test; ALL_CONCURRENT true keeps them all.
function(vorel_keep_concurrent_test_sources sources_variable all_concurrent)
    if(NOT VOREL_CONCURRENT_TESTS_ONLY OR all_concurrent)
        return()
    endif()
    set(kept "")
    foreach(source IN LISTS ${sources_variable})
        get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        if(NOT source MATCHES "Tests\\.cpp$")
            list(APPEND kept ${source})
            continue()
        endif()
        # A source that gains or loses the word configures the build again.
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
        file(STRINGS ${path} concurrent_lines REGEX "Concurrent" LIMIT_COUNT 1)
        if(concurrent_lines)
            list(APPEND kept ${source})
        endif()
    endforeach()
    set(${sources_variable} ${kept} PARENT_SCOPE)
endfunction()
