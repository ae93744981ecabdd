# Chooses the device backend and brings in what it needs.
#
#   QUORVEL_BACKEND=cuda  nvcc, relocatable device code, static CUDA runtime,
#                         Thrust from the toolkit.
#   QUORVEL_BACKEND=cpu   the same sources compiled by the host compiler over
#                         the CPU device (OpenMP), Thrust on its OpenMP system.
#
# The default is cuda where nvidia-smi lists a GPU and cpu elsewhere.

function(_quorvel_has_nvidia_gpu result)
  set(${result} FALSE PARENT_SCOPE)
  find_program(QUORVEL_NVIDIA_SMI nvidia-smi)
  if(QUORVEL_NVIDIA_SMI)
    execute_process(COMMAND ${QUORVEL_NVIDIA_SMI} -L RESULT_VARIABLE rc OUTPUT_VARIABLE gpus ERROR_QUIET)
    if(rc EQUAL 0 AND gpus MATCHES "GPU")
      set(${result} TRUE PARENT_SCOPE)
    endif()
  endif()
endfunction()

# Thrust for the CPU backend: the CUDA toolkit's copy where it works beside
# the CPU device, Debian's libthrust-dev otherwise. The toolkit's (CCCL 3)
# pulls in the real CUDA runtime headers whenever the host compiler can reach
# them (some systems link them into /usr/local/include), and their types
# would clash with the CPU device's; a trial compile tells.
function(_quorvel_thrust_works_with_cpu_device include_dir result)
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_INCLUDES "${PROJECT_SOURCE_DIR}/src" "${include_dir}")
  set(CMAKE_REQUIRED_FLAGS "-std=c++17 ${OpenMP_CXX_FLAGS}")
  set(CMAKE_REQUIRED_DEFINITIONS -DTHRUST_DEVICE_SYSTEM=THRUST_DEVICE_SYSTEM_OMP)
  set(CMAKE_REQUIRED_QUIET ON)
  unset(_quorvel_thrust_compiles CACHE)
  check_cxx_source_compiles("
    #include \"vorx_device/device.cuh\"
    #include <thrust/device_vector.h>
    #include <thrust/sort.h>
    int main() { thrust::device_vector<int2> v(4); thrust::sort(v.begin(), v.end(),
      [](int2 a, int2 b) { return a.x < b.x; }); return 0; }" _quorvel_thrust_compiles)
  set(${result} ${_quorvel_thrust_compiles} PARENT_SCOPE)
  unset(_quorvel_thrust_compiles CACHE)
endfunction()

function(_quorvel_find_thrust_for_cpu)
  if(QUORVEL_THRUST_INCLUDE_DIR)
    return()
  endif()
  foreach(candidate $ENV{CUDA_PATH}/include/cccl /usr/local/cuda/include/cccl /usr/include)
    if(EXISTS "${candidate}/thrust/version.h")
      _quorvel_thrust_works_with_cpu_device("${candidate}" works)
      if(works)
        set(QUORVEL_THRUST_INCLUDE_DIR "${candidate}" CACHE PATH "Thrust headers for the CPU backend")
        return()
      endif()
      message(STATUS "quorvel: Thrust in ${candidate} does not build beside the CPU device; trying the next")
    endif()
  endforeach()
  message(FATAL_ERROR "No usable Thrust: install Debian's libthrust-dev.")
endfunction()

_quorvel_has_nvidia_gpu(_quorvel_gpu)
if(_quorvel_gpu)
  set(_quorvel_default_backend cuda)
else()
  set(_quorvel_default_backend cpu)
endif()
set(QUORVEL_BACKEND ${_quorvel_default_backend} CACHE STRING "Device backend: cuda or cpu")
set_property(CACHE QUORVEL_BACKEND PROPERTY STRINGS cuda cpu)

if(QUORVEL_BACKEND STREQUAL "cuda")
  # CUDA 13 builds for compute capability 7.5 and newer. Real code for the
  # common architectures, plus PTX of the newest one so that later GPUs can
  # compile it at load time. Set CMAKE_CUDA_ARCHITECTURES to build for others.
  if(NOT DEFINED CMAKE_CUDA_ARCHITECTURES)
    set(CMAKE_CUDA_ARCHITECTURES 75-real 80-real 86-real 89-real 90)
  endif()
  enable_language(CUDA)
  set(CMAKE_CUDA_STANDARD 17)
  set(CMAKE_CUDA_STANDARD_REQUIRED ON)
  find_package(CUDAToolkit REQUIRED)
elseif(QUORVEL_BACKEND STREQUAL "cpu")
  find_package(OpenMP REQUIRED COMPONENTS CXX)
  _quorvel_find_thrust_for_cpu()
  message(STATUS "quorvel: Thrust from ${QUORVEL_THRUST_INCLUDE_DIR}")
else()
  message(FATAL_ERROR "QUORVEL_BACKEND must be cuda or cpu, not '${QUORVEL_BACKEND}'.")
endif()
message(STATUS "quorvel: ${QUORVEL_BACKEND} backend")

# Adds CUDA sources to a target. On the cpu backend each .cu file is compiled
# as C++ through a generated one-line .cpp that includes it.
function(quorvel_add_device_sources target)
  foreach(source IN LISTS ARGN)
    get_filename_component(path "${source}" ABSOLUTE)
    if(QUORVEL_BACKEND STREQUAL "cuda")
      target_sources(${target} PRIVATE "${path}")
    else()
      file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${path}")
      set(wrapper "${PROJECT_BINARY_DIR}/cpu_device_sources/${relative}.cpp")
      file(CONFIGURE OUTPUT "${wrapper}" CONTENT "#include \"${path}\"\n")
      target_sources(${target} PRIVATE "${wrapper}")
    endif()
  endforeach()
endfunction()

# Host code that runs the lanes of device code (vorx_device/shortcuts.hpp):
# float operations may be computed before the choice that needs them
# (-fno-trapping-math), so that lanes whose per-lane choices GCC otherwise
# turns into branches around their products become vector instructions. The
# values are the same; only floating-point exception flags, which quorvel
# never reads, could differ. (Clang assumes this by default.)
function(quorvel_use_host_lanes target)
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-fno-trapping-math>)
endfunction()

# Device code: on the cuda backend, separable compilation and one device
# link; on the cpu backend, the host's lanes.
function(quorvel_use_device_backend target)
  if(QUORVEL_BACKEND STREQUAL "cuda")
    set_target_properties(${target} PROPERTIES
      CUDA_SEPARABLE_COMPILATION ON
      CUDA_RESOLVE_DEVICE_SYMBOLS ON
      CUDA_RUNTIME_LIBRARY Static)
  else()
    quorvel_use_host_lanes(${target})
  endif()
endfunction()
