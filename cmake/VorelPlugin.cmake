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

# JUCE 7.0.5's VST3 client trusts the 64-bit size of the private-data trailer it appends to every
# state: a damaged state from a host's project makes it read outside the block and crash the host
# before our processor sees a byte. Its buffer mapping copies a bus mapping (and so allocates) on
# every block of the audio thread. Every block it scans one flag word per 32 parameters for values
# to send to the host, though most blocks set none. And it asks the host for a restart from inside
# the host's own call, which hangs Ardour 7.3 on every preset load. Vorel_VST3 therefore compiles
# the VST3 client from a copy of Debian's sources with the small fixes in cmake/patches applied at
# configure time (each patch says why, and for which JUCE); every other framework file, and every
# other client source, is used as Debian ships it.
find_program(VOREL_PATCH_PROGRAM patch REQUIRED)

get_target_property(vorel_client_module_dir juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
set(vorel_client_source_dir "${vorel_client_module_dir}/juce_audio_plugin_client")
set(vorel_client_patches "${CMAKE_CURRENT_LIST_DIR}/patches/juce-vst3-private-data-size.patch"
                         "${CMAKE_CURRENT_LIST_DIR}/patches/juce-vst3-bus-mapping-copy.patch"
                         "${CMAKE_CURRENT_LIST_DIR}/patches/juce-vst3-changed-parameter-scan.patch"
                         "${CMAKE_CURRENT_LIST_DIR}/patches/juce-vst3-restart-after-host-call.patch")

# The framework files the copy is made of, relative to the module folder, with the SHA-256 of the
# file the patches were written against (Debian 12's juce-modules-source 7.0.5+ds-1). Another file
# stops the configure: a patch that applies to changed code may no longer mean what it says.
set(vorel_client_framework_files
    "juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp"
        7e14545b45492a7c203f376489d08205ee14b436a64172abf0eb12074abdc216
    "juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp"
        394b2e7f715833b8400e08b500cc1ccaf41dc1e780ab72c00e100a2c18fb4fc9
    "juce_audio_processors/format_types/juce_VST3Common.h"
        bd22209c331dda6a1bc7eab610a440a581bf24058db16fab9312563893bb80ac)
set(vorel_client_staging "${CMAKE_BINARY_DIR}/juce-vst3-client-staging")
set(vorel_client_copy "${CMAKE_BINARY_DIR}/juce-vst3-client")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${vorel_client_patches})

file(REMOVE_RECURSE "${vorel_client_staging}")

while(vorel_client_framework_files)
    list(POP_FRONT vorel_client_framework_files framework_file expected_hash)
    set(framework_path "${vorel_client_module_dir}/${framework_file}")
    file(SHA256 "${framework_path}" actual_hash)

    if(NOT actual_hash STREQUAL expected_hash)
        message(FATAL_ERROR "${framework_path} is not the file the patches in cmake/patches were written "
                            "against (SHA-256 ${actual_hash}, expected ${expected_hash}). Check each patch "
                            "against the new framework, then record the new checksum in cmake/VorelPlugin.cmake.")
    endif()

    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${framework_path}")
    get_filename_component(framework_folder "${vorel_client_staging}/${framework_file}" DIRECTORY)
    file(COPY "${framework_path}" DESTINATION "${framework_folder}")
endwhile()

# Exactly: no fuzz, so a patch never lands on lines it was not written for.
foreach(patch_file IN LISTS vorel_client_patches)
    execute_process(
        COMMAND "${VOREL_PATCH_PROGRAM}" --forward --batch --fuzz=0 -p1 -i "${patch_file}"
        WORKING_DIRECTORY "${vorel_client_staging}"
        RESULT_VARIABLE vorel_patch_result
        OUTPUT_VARIABLE vorel_patch_output
        ERROR_VARIABLE vorel_patch_output)

    if(NOT vorel_patch_result EQUAL 0)
        message(FATAL_ERROR "${patch_file} does not apply exactly to the framework in ${vorel_client_module_dir}:\n"
                            "${vorel_patch_output}")
    endif()
endforeach()

# Copy only what changed, so a reconfigure does not rebuild the client.
file(GLOB_RECURSE vorel_client_files RELATIVE "${vorel_client_staging}" "${vorel_client_staging}/*")

foreach(file IN LISTS vorel_client_files)
    get_filename_component(folder "${vorel_client_copy}/${file}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    file(COPY_FILE "${vorel_client_staging}/${file}" "${vorel_client_copy}/${file}" ONLY_IF_DIFFERENT)
endforeach()

# The same interface as Debian's juce_audio_plugin_client_VST3, with the VST3 client source
# taken from the patched copy.
get_target_property(vorel_client_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
get_target_property(vorel_client_definitions juce_audio_plugin_client_VST3 INTERFACE_COMPILE_DEFINITIONS)
get_target_property(vorel_client_features juce_audio_plugin_client_VST3 INTERFACE_COMPILE_FEATURES)
list(TRANSFORM vorel_client_sources
     REPLACE "^${vorel_client_source_dir}/juce_audio_plugin_client_VST3\\.cpp$"
             "${vorel_client_copy}/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp")

if(NOT "${vorel_client_copy}/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp" IN_LIST vorel_client_sources)
    message(FATAL_ERROR "juce_audio_plugin_client_VST3 no longer lists juce_audio_plugin_client_VST3.cpp")
endif()

add_library(vorel_juce_vst3_client INTERFACE)
target_sources(vorel_juce_vst3_client INTERFACE ${vorel_client_sources})
target_compile_definitions(vorel_juce_vst3_client INTERFACE ${vorel_client_definitions})
target_compile_features(vorel_juce_vst3_client INTERFACE ${vorel_client_features})

# The wrapper includes its neighbours as "../utility/...": with Debian's VST3 folder on the include
# path they resolve to Debian's own utility headers, which the module header includes as well.
target_include_directories(vorel_juce_vst3_client INTERFACE "${vorel_client_source_dir}/VST3")

# Any VST3 target built here (Vorel_VST3, and the benchmark's trivial plug-in, which must be built
# exactly the same way to measure the floor) compiles the client from the patched copy.
function(vorel_use_patched_vst3_client vst3_target)
    get_target_property(links ${vst3_target} LINK_LIBRARIES)
    list(TRANSFORM links REPLACE "^juce::juce_audio_plugin_client_VST3$" vorel_juce_vst3_client)

    if(NOT vorel_juce_vst3_client IN_LIST links)
        message(FATAL_ERROR "${vst3_target} no longer links juce::juce_audio_plugin_client_VST3")
    endif()

    set_property(TARGET ${vst3_target} PROPERTY LINK_LIBRARIES ${links})

    # The client reaches juce_VST3Common.h by its module path; the patched copy must be found first.
    # The patches change classes of that header (CachedParamValues, ComponentRestarter), so no other
    # object of the plug-in may compile it: vorel_juce holds no hosting code, and tools/run-tests.sh
    # links the plug-in with LTO's one-definition check and looks for hosting symbols in it.
    target_include_directories(${vst3_target} BEFORE PRIVATE "${vorel_client_copy}")
endfunction()

vorel_use_patched_vst3_client(Vorel_VST3)
