# The VST3 deliverable. juce_add_plugin makes the shared-code target "Vorel" (our libraries plus
# the entry point) and "Vorel_VST3", the bundle Vorel.vst3.

juce_add_plugin(Vorel
    PRODUCT_NAME "Vorel"
    COMPANY_NAME "OLVAN Audio"
    BUNDLE_ID "com.olvanaudio.vorel"
    VERSION "1.1.0"
    PLUGIN_MANUFACTURER_CODE Olvn
    PLUGIN_CODE Vrl1
    DESCRIPTION "Stereo compressor"
    FORMATS VST3
    VST3_CATEGORIES Fx
    AAX_IDENTIFIER com.olvanaudio.vorel
    AAX_CATEGORY AAX_ePlugInCategory_Dynamics
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE)

target_sources(Vorel PRIVATE editor/PluginEntry.cpp)
target_link_libraries(Vorel PUBLIC vorel_editor vorel_presets vorel_engine vorel_juce PRIVATE vorel_warnings)
set_target_properties(Vorel PROPERTIES POSITION_INDEPENDENT_CODE ON)

set(VOREL_VST3_BUNDLE "${CMAKE_BINARY_DIR}/Vorel_artefacts/$<CONFIG>/VST3/Vorel.vst3")
