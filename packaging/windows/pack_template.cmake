# Packs the data-set template laid out by a Linux build, with the program's own faces, into the
# archive the Windows build installs (YD_TEMPLATE_ARCHIVE): yunduichendu-template-<version>.zip,
# holding the folder yunduichendu-template-<version>/.
# Usage: cmake -DTEMPLATE_DIR=... -DFONT_DIR=... -DVERSION=... -DOUTPUT_DIR=... -P pack_template.cmake
cmake_minimum_required(VERSION 3.22)
include("${CMAKE_CURRENT_LIST_DIR}/template_parts.cmake")
set(name "yunduichendu-template-${VERSION}")
set(stage "${OUTPUT_DIR}/${name}")
file(REMOVE_RECURSE "${stage}" "${OUTPUT_DIR}/${name}.zip")
# As the Linux install takes it: without the data tool's mark of imported volumes.
file(COPY "${TEMPLATE_DIR}/" DESTINATION "${stage}" PATTERN ".imported" EXCLUDE)
file(COPY "${FONT_DIR}/" DESTINATION "${stage}/fonts")
yd_check_template("${stage}" "${stage}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${name}.zip" --format=zip "${name}"
                WORKING_DIRECTORY "${OUTPUT_DIR}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${OUTPUT_DIR}/${name}.zip could not be made")
endif()
file(REMOVE_RECURSE "${stage}")
message(STATUS "${OUTPUT_DIR}/${name}.zip")
