# The render tool run as a process: its answers to bad input and the latency it prints. Its own
# executable, since it tests the built tool and bundle from outside and needs nothing else.
add_executable(vorel_render_tests
    ${CMAKE_CURRENT_LIST_DIR}/RenderToolTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ToolProcess.cpp)
target_include_directories(vorel_render_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(vorel_render_tests PRIVATE vorel_juce vorel_warnings GTest::gtest GTest::gtest_main)
target_compile_definitions(vorel_render_tests PRIVATE VOREL_RENDER_TOOL="$<TARGET_FILE:vorel_render>")
add_dependencies(vorel_render_tests vorel_render Vorel_VST3)
gtest_discover_tests(vorel_render_tests
    TEST_LIST vorel_render_tests_found
    DISCOVERY_TIMEOUT 120
    PROPERTIES ENVIRONMENT "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-config"
               ENVIRONMENT_MODIFICATION "HOME=set:${CMAKE_BINARY_DIR}/test-home"
               TIMEOUT 300)

# Label "tools", put on after discovery as for the other executables (see vorel_add_tests).
set(render_labels_file ${CMAKE_CURRENT_BINARY_DIR}/vorel_render_tests_labels.cmake)
file(WRITE ${render_labels_file}
    "foreach(test IN LISTS vorel_render_tests_found)\n"
    "    set_tests_properties(\"\${test}\" PROPERTIES LABELS tools)\n"
    "endforeach()\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${render_labels_file})
