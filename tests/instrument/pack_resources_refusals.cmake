# The resource packer refuses a folder of more than 100 entries and a missing folder, and
# writes nothing then.
#   cmake -DPACKER=<pack_resources.cmake> -DWORK=<scratch folder> -P pack_resources_refusals.cmake

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/too_many")
foreach(id RANGE 1 101)
    file(WRITE "${WORK}/too_many/${id}" "x")
endforeach()

function(expect_refusal folder expected)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -DINPUT_DIR=${folder} -DOUTPUT=${WORK}/out.cpp -DFUNCTION=F
                -P ${PACKER}
        RESULT_VARIABLE result ERROR_VARIABLE error)
    if(result EQUAL 0)
        message(FATAL_ERROR "the packer took '${folder}'")
    endif()
    string(REGEX REPLACE "[ \n]+" " " error "${error}")
    if(NOT error MATCHES "${expected}")
        message(FATAL_ERROR "the packer refused '${folder}' with '${error}', not '${expected}'")
    endif()
    if(EXISTS "${WORK}/out.cpp")
        message(FATAL_ERROR "the packer wrote a container for '${folder}'")
    endif()
endfunction()

expect_refusal("${WORK}/too_many" "101 entries in .* exceed the container's 100")
expect_refusal("${WORK}/absent" "cannot read '.*absent': no such folder")
