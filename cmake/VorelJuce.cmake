# JUCE's modules are compiled once, into vorel_juce. The engine, the editor, the plug-in, the
# tests, the tools and the benchmark all link this one library and see its include directories
# and definitions through its interface. It holds no plug-in hosting code: the plug-in must carry
# none (the hosting code compiles juce_VST3Common.h, whose classes the plug-in's patched VST3
# client defines differently). What hosts the built bundle (host and window tests, the render
# tool, the benchmark) adds vorel_juce_vst3_hosting, below.

add_library(vorel_juce STATIC)

target_link_libraries(vorel_juce
    PRIVATE
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_dsp
    PUBLIC
        juce::juce_recommended_config_flags)

target_compile_definitions(vorel_juce
    PUBLIC
        JUCER_ENABLE_GPL_MODE=1
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

# Re-export what the module targets give privately, so users of vorel_juce compile against the
# same headers and switches without compiling the modules again.
target_include_directories(vorel_juce INTERFACE
    $<TARGET_PROPERTY:vorel_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(vorel_juce INTERFACE
    $<TARGET_PROPERTY:vorel_juce,COMPILE_DEFINITIONS>)

set_target_properties(vorel_juce PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)

# Debian's JUCE leaves these system libraries on the link line before our static library, where
# --as-needed drops them; name them again after it.
target_link_libraries(vorel_juce PUBLIC png jpeg z FLAC vorbisfile vorbisenc vorbis ogg
                                        ${CMAKE_DL_LIBS} pthread)

# The one module source that hosting changes, compiled again with the VST3 hosting code, for
# every program of ours but the plug-in: the tests' host, the render tool and the benchmark load the
# built bundle through it, and it defines the VST3 SDK's interface IDs that the engine's VST3
# extension refers to (inside the plug-in, the VST3 client defines them). An object library: its
# objects go into the executable itself, ahead of every archive, so the linker never takes
# vorel_juce's own copy of that source (every symbol it defines is already defined here) and the
# program holds one definition of each.
get_target_property(vorel_processors_sources juce::juce_audio_processors INTERFACE_SOURCES)
list(FILTER vorel_processors_sources INCLUDE REGEX "/juce_audio_processors\\.cpp$")
list(LENGTH vorel_processors_sources vorel_processors_count)

if(NOT vorel_processors_count EQUAL 1)
    message(FATAL_ERROR "juce::juce_audio_processors no longer lists juce_audio_processors.cpp")
endif()

add_library(vorel_juce_vst3_hosting OBJECT ${vorel_processors_sources})
target_link_libraries(vorel_juce_vst3_hosting PUBLIC vorel_juce)
target_compile_definitions(vorel_juce_vst3_hosting PUBLIC JUCE_PLUGINHOST_VST3=1)
set_target_properties(vorel_juce_vst3_hosting PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)

# vorel_our_targets(OUT): every target named vorel_* in this folder and the folders below, for the
# rules that the top-level CMakeLists.txt applies once to all of them at its end.
function(vorel_our_targets out)
    set(found "")
    set(folders ${CMAKE_CURRENT_SOURCE_DIR})
    while(folders)
        list(POP_FRONT folders folder)
        get_directory_property(below DIRECTORY ${folder} SUBDIRECTORIES)
        list(APPEND folders ${below})
        get_directory_property(targets DIRECTORY ${folder} BUILDSYSTEM_TARGETS)
        list(FILTER targets INCLUDE REGEX "^vorel_")
        list(APPEND found ${targets})
    endwhile()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# vorel_link_vst3_hosting_for_programs(): every executable of ours (vorel_*) links
# vorel_juce_vst3_hosting, so a new program needs no line of its own. The plug-in is a module,
# never an executable, and so never gets it.
function(vorel_link_vst3_hosting_for_programs)
    vorel_our_targets(targets)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "EXECUTABLE")
            target_link_libraries(${target} PRIVATE vorel_juce_vst3_hosting)
        endif()
    endforeach()
endfunction()

# The shared settings for every target of ours.
add_library(vorel_warnings INTERFACE)
target_compile_options(vorel_warnings INTERFACE -Wall -Wextra $<$<BOOL:${VOREL_WERROR}>:-Werror>)
