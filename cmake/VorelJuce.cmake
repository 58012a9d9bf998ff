# JUCE's modules are compiled exactly once, into vorel_juce. The engine, the editor, the plug-in,
# the tests, the tools and the benchmark all link this one library and see its include
# directories and definitions through its interface.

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
        JUCE_PLUGINHOST_VST3=1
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

# The shared settings for every target of ours.
add_library(vorel_warnings INTERFACE)
target_compile_options(vorel_warnings INTERFACE -Wall -Wextra $<$<BOOL:${VOREL_WERROR}>:-Werror>)
