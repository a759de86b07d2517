# kelvo_pack_resources(<target> <folder> <function>)
# Adds to target a source, packed at build time from the folder's files by
# pack_resources.cmake, that defines `std::span<const std::uint8_t> <function>()`.
function(kelvo_pack_resources target folder function)
    file(GLOB inputs CONFIGURE_DEPENDS ${folder}/*)
    set(output ${CMAKE_CURRENT_BINARY_DIR}/${function}.cpp)
    add_custom_command(
        OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -DINPUT_DIR=${folder} -DOUTPUT=${output} -DFUNCTION=${function}
                -P ${CMAKE_SOURCE_DIR}/cmake/pack_resources.cmake
        DEPENDS ${inputs} ${CMAKE_SOURCE_DIR}/cmake/pack_resources.cmake
        COMMENT "Packing the resource container from ${folder}"
        VERBATIM)
    target_sources(${target} PRIVATE ${output})
endfunction()
