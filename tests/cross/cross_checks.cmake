# The cross tree of the programs (the aarch64-programs preset: the tool, the
# CUPS filter and the printer application built against the architecture's
# Debian packages): its programs run under the emulator must write what the
# native build's write, byte for byte (programs_match.sh), and its Debian
# packages pass the package check. Included by the top-level CMakeLists.txt
# when INKBAND_CROSS_PROGRAM_CHECKS is on; the tree builds no other test.
set(INKBAND_NATIVE_BUILD_DIR ${PROJECT_SOURCE_DIR}/build CACHE PATH
    "The native build whose programs the cross build's must match")
include(${PROJECT_SOURCE_DIR}/cups/cups_detect.cmake)
string(JOIN " " cross_emulator ${CMAKE_CROSSCOMPILING_EMULATOR})
set(cross_cases tool)
if(TARGET rastertoinkband)
  list(APPEND cross_cases filter)
endif()
if(TARGET inkband_printer_app)
  list(APPEND cross_cases app)
endif()
foreach(case ${cross_cases})
  add_test(NAME cross_programs_${case}
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/programs_match.sh ${case} $<TARGET_FILE_DIR:inkband_tool>
            ${INKBAND_CUPS_PPD_DIR} ${INKBAND_NATIVE_BUILD_DIR} ${PROJECT_SOURCE_DIR})
  set_tests_properties(cross_programs_${case} PROPERTIES
    ENVIRONMENT "INKBAND_EMULATOR=${cross_emulator}" SKIP_RETURN_CODE 77 TIMEOUT 600)
endforeach()

# This tree's Debian packages for the architecture, checked as the native
# tree's are (tests/package): Depends from the sysroot's dpkg database, the
# programs of the unpacked packages run under the emulator, lintian.
if(INKBAND_INSTALL)
  add_test(NAME cross_debian_packages
           COMMAND ${PROJECT_SOURCE_DIR}/tests/package/check_packages.sh ${PROJECT_BINARY_DIR}
                   ${PROJECT_SOURCE_DIR})
  set_tests_properties(cross_debian_packages PROPERTIES TIMEOUT 600 SKIP_REGULAR_EXPRESSION
                                                        "the package test is skipped")
endif()
