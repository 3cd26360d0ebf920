# Toolchain for the browser client: Debian's clang 14 targeting wasm32-wasi, with wasi-libc,
# libc++ for wasm32 and lld. Used by the "wasm" and "wasm-release" presets (VORN_WASM=ON).
#
# Header search is closed on purpose (-nostdinc plus explicit -isystem): clang's default list
# also reaches the host's /usr/include, and a header wasi-libc lacks would then be taken from
# glibc and fail far from the cause. With the list closed, a missing header is a plain
# "file not found".
#
# Links never use --allow-undefined: a runtime import declared without its import attributes
# must be a link error, not a silent "env" import that fails only in the browser.

# CMake 3.25 has no WASI platform module; Generic keeps it from assuming a host OS.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(VORN_WASM_TRIPLE wasm32-wasi)

find_program(CMAKE_C_COMPILER NAMES clang-14 clang REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES clang++-14 clang++ REQUIRED)
# GNU ar writes archives without a symbol index that wasm-ld can read.
find_program(CMAKE_AR NAMES llvm-ar-14 llvm-ar REQUIRED)
find_program(CMAKE_RANLIB NAMES llvm-ranlib-14 llvm-ranlib REQUIRED)
# Thin archives with their index written at once: an archive only names its members, so the
# archive step of a rebuild (one per changed library, always before the link) copies no object
# bytes and runs no separate ranlib.
set(CMAKE_C_ARCHIVE_CREATE "<CMAKE_AR> qcsT <TARGET> <LINK_FLAGS> <OBJECTS>")
set(CMAKE_CXX_ARCHIVE_CREATE "<CMAKE_AR> qcsT <TARGET> <LINK_FLAGS> <OBJECTS>")
set(CMAKE_C_ARCHIVE_FINISH "")
set(CMAKE_CXX_ARCHIVE_FINISH "")
set(CMAKE_C_COMPILER_TARGET ${VORN_WASM_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${VORN_WASM_TRIPLE})

# The compiler checks cannot link a runnable program (a reactor has no main); archives suffice.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# Where Debian's packages put the pieces, asked from the compiler where it can tell us.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-resource-dir
  OUTPUT_VARIABLE VORN_WASM_RESOURCE_DIR OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(VORN_WASM_LLVM_ROOT "${VORN_WASM_RESOURCE_DIR}/../../.." ABSOLUTE)
set(VORN_WASM_LIBCXX_INCLUDE "${VORN_WASM_LLVM_ROOT}/include/${VORN_WASM_TRIPLE}/c++/v1")
set(VORN_WASM_LIBC_INCLUDE "/usr/include/${VORN_WASM_TRIPLE}")
foreach(dir IN ITEMS "${VORN_WASM_RESOURCE_DIR}/include" "${VORN_WASM_LIBCXX_INCLUDE}" "${VORN_WASM_LIBC_INCLUDE}")
  if(NOT EXISTS "${dir}")
    message(FATAL_ERROR "wasm32 toolchain: ${dir} is missing (install clang lld wasi-libc libc++-dev-wasm32 libclang-rt-dev-wasm32)")
  endif()
endforeach()

set(_vorn_c_inc "-nostdinc -isystem ${VORN_WASM_RESOURCE_DIR}/include -isystem ${VORN_WASM_LIBC_INCLUDE}")
set(_vorn_cxx_inc "-nostdinc -isystem ${VORN_WASM_LIBCXX_INCLUDE} -isystem ${VORN_WASM_RESOURCE_DIR}/include -isystem ${VORN_WASM_LIBC_INCLUDE}")
# libc++ for wasm32 is built without exceptions; every browser-shared package already builds
# this way on the host too (vorn_browser_shared).
set(_vorn_common "-fno-exceptions -ffunction-sections -fdata-sections")
set(CMAKE_C_FLAGS_INIT "${_vorn_c_inc} ${_vorn_common}")
set(CMAKE_CXX_FLAGS_INIT "${_vorn_cxx_inc} ${_vorn_common} -fno-rtti")

# Two builds of the client, one per preset:
# - "wasm" (build/wasm, build type Debug) is the development build that watch mode rebuilds on
#   every save. No optimisation and no DWARF for what a save recompiles (the app and the kit; the
#   framework's other packages get -O1, see the top CMakeLists.txt): a one-page edit then
#   compiles in about a third of the -Oz time, and the link stays short. The function names stay
#   in the module's "name" section, so a trap's stack in the browser names the C++ functions.
# - "wasm-release" (build/wasm-release, MinSizeRel) is the size-optimised build for release and
#   for the size figure: -Oz makes app.wasm about a sixth smaller than -Os does, and every symbol
#   and name is stripped. (Link-time optimisation was tried: larger here, and seconds slower.)
# Cache entries made here come before CMake's own, whose "-g" and "-Os" would otherwise win.
set(CMAKE_C_FLAGS_DEBUG "-O0" CACHE STRING "C flags of the wasm32 development build")
set(CMAKE_CXX_FLAGS_DEBUG "-O0" CACHE STRING "C++ flags of the wasm32 development build")
set(CMAKE_C_FLAGS_MINSIZEREL "-Oz -DNDEBUG" CACHE STRING "C flags of the wasm32 MinSizeRel build")
set(CMAKE_CXX_FLAGS_MINSIZEREL "-Oz -DNDEBUG" CACHE STRING "C++ flags of the wasm32 MinSizeRel build")
# Executables link with wasm-ld itself rather than through the clang driver, which for
# wasm32-wasi only adds the pieces spelled out below and then starts wasm-ld: the driver's own
# start (loading its libraries) and the extra process were a third of each relink after a save.
# So the link flags here and in the targets are wasm-ld's own.
find_program(VORN_WASM_LD NAMES wasm-ld-14 wasm-ld REQUIRED)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} --target=${VORN_WASM_TRIPLE} -print-libgcc-file-name
  OUTPUT_VARIABLE VORN_WASM_BUILTINS OUTPUT_STRIP_TRAILING_WHITESPACE)
# What the driver's -mexec-model=reactor links: the module's start code (vorn_wasm_client adds it).
execute_process(COMMAND ${CMAKE_CXX_COMPILER} --target=${VORN_WASM_TRIPLE} -print-file-name=crt1-reactor.o
  OUTPUT_VARIABLE VORN_WASM_REACTOR_CRT OUTPUT_STRIP_TRAILING_WHITESPACE)
# wasi-libc's folder, which holds the start code and the C and C++ libraries alike: the one the
# driver would search.
get_filename_component(_vorn_wasi_libs "${VORN_WASM_REACTOR_CRT}" DIRECTORY)
set(_vorn_link "${VORN_WASM_LD} -m wasm32 -L${_vorn_wasi_libs} <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")
set(CMAKE_CXX_LINK_EXECUTABLE "${_vorn_link} -lc++ -lc++abi -lc ${VORN_WASM_BUILTINS}")
set(CMAKE_C_LINK_EXECUTABLE "${_vorn_link} -lc ${VORN_WASM_BUILTINS}")

# The development build drops only the DWARF that wasi-libc's prebuilt objects bring along
# (about 350 KiB, and a tenth of the link); the release build strips names too.
set(CMAKE_EXE_LINKER_FLAGS_DEBUG "--strip-debug" CACHE STRING "wasm-ld flags of the wasm32 development build")
set(CMAKE_EXE_LINKER_FLAGS_MINSIZEREL "--strip-all" CACHE STRING "wasm-ld flags of the wasm32 MinSizeRel build")

# Both builds drop unused functions (wasm-ld does by default; said here so nobody turns it off:
# without it the development build's link takes a fifth longer and app.wasm doubles). The stack goes first and is larger than the default
# 64 KiB, so an overflow traps cleanly instead of corrupting libc's data after it (the
# unoptimised build also needs more of it).
set(CMAKE_EXE_LINKER_FLAGS_INIT "--gc-sections --stack-first -z stack-size=262144")

# A tree configured while the link went through the driver keeps the driver's spelling of these
# flags in its cache ("-Wl,--strip-debug"), which wasm-ld refuses: rewritten once, in place.
foreach(v CMAKE_EXE_LINKER_FLAGS CMAKE_EXE_LINKER_FLAGS_DEBUG CMAKE_EXE_LINKER_FLAGS_MINSIZEREL)
  if(DEFINED CACHE{${v}} AND "$CACHE{${v}}" MATCHES "-Wl,|-Wno-unused-command-line-argument")
    string(REPLACE "-Wno-unused-command-line-argument" "" f "$CACHE{${v}}")
    string(REGEX REPLACE "-Wl,([^ ]*)" "\\1" f "${f}")
    string(REPLACE "," " " f "${f}")
    string(STRIP "${f}" f)
    get_property(doc CACHE ${v} PROPERTY HELPSTRING)
    set(${v} "${f}" CACHE STRING "${doc}" FORCE)
  endif()
endforeach()

# Never search the host's libraries or packages.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_FIND_ROOT_PATH "/usr/lib/${VORN_WASM_TRIPLE}")
# Host header folders, reachable only by a find_path that opts out of re-rooting on purpose
# (NO_CMAKE_FIND_ROOT_PATH), as the JSON package does to link RapidJSON's headers on their own.
set(CMAKE_INCLUDE_PATH /usr/include)
