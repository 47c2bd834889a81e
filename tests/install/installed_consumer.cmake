# Installs the build into a temporary prefix, as a packager does (DESTDIR and
# a prefix of its own), then builds examples/print_sample.c against the
# installed library twice, through pkg-config and through find_package, runs
# both and compares their streams with the golden ones.
#
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DLIBDIR=lib -DSAMPLE=print_sample.c
#         -DGOLDEN_DIR=... -DC_COMPILER=cc "-DC_FLAGS=..." -DGENERATOR=Ninja
#         -DPKG_CONFIG=pkg-config -DVERSION=0.1.0 -P installed_consumer.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../support/script_steps.cmake)
require_defined(installed_consumer.cmake BUILD_DIR WORK_DIR LIBDIR SAMPLE GOLDEN_DIR C_COMPILER
                GENERATOR PKG_CONFIG VERSION)
separate_arguments(c_flags UNIX_COMMAND "${C_FLAGS}")

file(REMOVE_RECURSE ${WORK_DIR})
set(stage ${WORK_DIR}/stage)
set(prefix_in_package /opt/inkband-test)
set(prefix ${stage}${prefix_in_package})
run("cmake --install" ${CMAKE_COMMAND} -E env DESTDIR=${stage} ${CMAKE_COMMAND} --install
    ${BUILD_DIR} --prefix ${prefix_in_package})

# The conventional places, the library under its soname.
foreach(path include/inkband/output.h ${LIBDIR}/libinkband.so ${LIBDIR}/libinkband.so.0
             ${LIBDIR}/libinkband.so.${VERSION} ${LIBDIR}/pkgconfig/inkband.pc
             ${LIBDIR}/cmake/inkband/inkbandConfig.cmake
             ${LIBDIR}/cmake/inkband/inkbandConfigVersion.cmake)
  if(NOT EXISTS ${prefix}/${path})
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
if(TOOL)
  foreach(path bin/inkband share/man/man1/inkband.1)
    if(NOT EXISTS ${prefix}/${path})
      message(FATAL_ERROR "not installed: ${path}")
    endif()
  endforeach()
endif()

# Runs one build of print_sample and compares what it wrote with the golden
# streams of the "sample" job.
function(check_sample how program)
  set(out ${WORK_DIR}/${how}-streams)
  run("${how} print_sample" ${program} ${out})
  foreach(mode 0 1)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${out}/sample-mode${mode}.prn
                            ${GOLDEN_DIR}/sample-mode${mode}.prn RESULT_VARIABLE differs)
    if(differs)
      message(FATAL_ERROR "${how}: sample-mode${mode}.prn differs from the golden stream")
    endif()
  endforeach()
  message(STATUS "${how}: print_sample gives the golden streams")
endfunction()

# Through pkg-config, looking nowhere but the installed prefix. The .pc file
# names the prefix of the install (plain paths); the staging folder is its
# system root, as for any package built with DESTDIR.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_LIBDIR=${prefix}/${LIBDIR}/pkgconfig PKG_CONFIG_PATH=
          PKG_CONFIG_SYSROOT_DIR=${stage} ${PKG_CONFIG} --cflags --libs inkband
  RESULT_VARIABLE status OUTPUT_VARIABLE pc_flags ERROR_VARIABLE pc_error
  OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "pkg-config does not find inkband: ${pc_error}")
endif()
separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
file(MAKE_DIRECTORY ${WORK_DIR}/pkg-config)
set(program ${WORK_DIR}/pkg-config/print_sample)
run("compiling through pkg-config" ${C_COMPILER} ${c_flags} ${SAMPLE} -o ${program} ${pc_flags}
    -Wl,-rpath,${prefix}/${LIBDIR})
check_sample(pkg-config ${program})

# Through find_package, in a CMake project of its own.
set(consumer ${WORK_DIR}/find-package)
file(WRITE ${consumer}/CMakeLists.txt
     "cmake_minimum_required(VERSION 3.21)\n"
     "project(inkband_consumer C)\n"
     "find_package(inkband ${VERSION} REQUIRED)\n"
     "add_executable(print_sample \"${SAMPLE}\")\n"
     "target_link_libraries(print_sample PRIVATE inkband::inkband)\n")
run("configuring the find_package consumer" ${CMAKE_COMMAND} -S ${consumer} -B ${consumer}/build
    -G ${GENERATOR} -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
    -DCMAKE_C_COMPILER=${C_COMPILER} "-DCMAKE_C_FLAGS=${C_FLAGS}")
run("building the find_package consumer" ${CMAKE_COMMAND} --build ${consumer}/build)
check_sample(find_package ${consumer}/build/print_sample)
