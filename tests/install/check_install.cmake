# Installs the build tree into a fresh prefix, then configures, builds and
# runs a consumer that finds it with find_package(quorvel).
file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${WORK_DIR}/prefix"
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install failed")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${WORK_DIR}/build"
                        "-DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix" -DCMAKE_BUILD_TYPE=Release
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configuring the consumer failed")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${WORK_DIR}/build" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "building the consumer failed")
endif()
execute_process(COMMAND "${WORK_DIR}/build/consumer" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the consumer failed: ${rc}")
endif()

# The benchmark program runs from the prefix (it finds the library beside it)
# and its plot script is installed with it.
if(EXISTS "${WORK_DIR}/prefix/bin/quorvel-bench")
  execute_process(COMMAND "${WORK_DIR}/prefix/bin/quorvel-bench" --list-scenes RESULT_VARIABLE rc OUTPUT_VARIABLE scenes)
  if(NOT rc EQUAL 0 OR NOT scenes MATCHES "Pass Through Armadillos")
    message(FATAL_ERROR "the installed quorvel-bench failed: ${rc}")
  endif()
  if(NOT EXISTS "${WORK_DIR}/prefix/share/quorvel/plot_benchmarks.py")
    message(FATAL_ERROR "plot_benchmarks.py was not installed")
  endif()
endif()
