# Debian's hardening flags (dpkg-buildflags, hardening=+all) for every target of a plain CMake
# build, so that a build from source is as protected as the package. A package build turns this
# off and brings the same flags from dpkg-buildflags instead (scripts/build-deb.sh).
option(VELTRANO_HARDENING
       "Stack protector, FORTIFY, stack-clash and CET protection, PIE, RELRO and immediate binding"
       ON)

if(VELTRANO_HARDENING)
  include(CheckCXXCompilerFlag)
  include(CheckPIESupported)

  check_pie_supported(OUTPUT_VARIABLE pie_error LANGUAGES CXX)
  if(NOT CMAKE_CXX_LINK_PIE_SUPPORTED)
    message(FATAL_ERROR "The linker cannot make position-independent executables: ${pie_error}")
  endif()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)

  foreach(flag -fstack-protector-strong -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "VELTRANO_HAS${flag}" supported)
    check_cxx_compiler_flag(${flag} ${supported})
    if(NOT ${supported})
      message(FATAL_ERROR "The compiler does not take ${flag}; configure with "
                          "-DVELTRANO_HARDENING=OFF to build without the protections.")
    endif()
    add_compile_options(${flag})
  endforeach()

  # FORTIFY works only in optimised code (glibc warns without optimisation, which -Werror turns
  # into an error), and the sanitizers replace the very functions it checks.
  if(NOT VELTRANO_SANITIZE)
    add_compile_definitions($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
  endif()

  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
