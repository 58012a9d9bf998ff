# The engine's layers include only downwards (engine/CMakeLists.txt). Each case compiles one
# source with a layer's own flags and include path (what its library's sources get) and one
# header, and checks the outcome: a header of the layer or one below compiles; a header of a
# layer above is not on the path by its name, and refuses to compile when reached by its path.
# The probes are outside "all"; each ctest entry builds its own, one at a time (one build tree).
set(vorel_engine_dir ${PROJECT_SOURCE_DIR}/engine)
set(vorel_glue_refusal "no DSP or stored-state source may include the plug-in glue")
set(vorel_state_refusal "no DSP source may include the stored state")

# vorel_layer_probe(NAME LAYER HEADER [EXPECT regex]): without EXPECT the source must compile.
function(vorel_layer_probe name layer header)
    cmake_parse_arguments(PARSE_ARGV 3 arg "" "EXPECT" "")
    string(TOLOWER ${layer} library)
    set(target vorel_layer_probe_${name})
    add_library(${target} OBJECT EXCLUDE_FROM_ALL ${CMAKE_CURRENT_SOURCE_DIR}/layers/LayerProbe.cpp)
    target_link_libraries(${target} PRIVATE vorel_engine_${library})
    target_compile_definitions(${target} PRIVATE VOREL_LAYER_${layer}=1 VOREL_PROBE_HEADER="${header}")

    add_test(NAME EngineLayers.${name} COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target ${target})
    set_tests_properties(EngineLayers.${name} PROPERTIES LABELS layers TIMEOUT 300 RESOURCE_LOCK vorel_build_tree)
    if(arg_EXPECT)
        set_tests_properties(EngineLayers.${name} PROPERTIES PASS_REGULAR_EXPRESSION "${arg_EXPECT}")
    endif()
endfunction()

vorel_layer_probe(DspSeesItsOwnHeaders DSP SignalPath.h)
vorel_layer_probe(StateSeesTheDsp STATE SignalPathSettings.h)
vorel_layer_probe(DspCannotNameTheGlue DSP VorelProcessor.h
                  EXPECT "VorelProcessor\\.h.*(No such file|file not found)")
vorel_layer_probe(DspCannotNameTheState DSP StateFormat.h
                  EXPECT "StateFormat\\.h.*(No such file|file not found)")
vorel_layer_probe(StateCannotNameTheGlue STATE Parameters.h
                  EXPECT "Parameters\\.h.*(No such file|file not found)")
vorel_layer_probe(DspRefusesTheGlueByPath DSP ${vorel_engine_dir}/plugin/Parameters.h
                  EXPECT "${vorel_glue_refusal}")
vorel_layer_probe(DspRefusesTheStateByPath DSP ${vorel_engine_dir}/state/StateFormat.h
                  EXPECT "${vorel_state_refusal}")
vorel_layer_probe(StateRefusesTheGlueByPath STATE ${vorel_engine_dir}/plugin/VorelProcessor.h
                  EXPECT "${vorel_glue_refusal}")

# No DSP header brings in the framework's plug-in module: the DSP runs on plain settings.
file(GLOB vorel_dsp_headers RELATIVE ${vorel_engine_dir}/dsp CONFIGURE_DEPENDS ${vorel_engine_dir}/dsp/*.h)
list(TRANSFORM vorel_dsp_headers REPLACE "(.+)" "#include \"\\1\"\n")
string(JOIN "" vorel_dsp_includes ${vorel_dsp_headers})
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/layers/AllDspHeaders.h
     "${vorel_dsp_includes}\n#if defined(JUCE_AUDIO_PROCESSORS_H_INCLUDED)\n"
     "#error \"a DSP header includes juce_audio_processors\"\n#endif\n")
vorel_layer_probe(DspHeadersLeaveOutThePluginModule DSP ${CMAKE_CURRENT_BINARY_DIR}/layers/AllDspHeaders.h)
