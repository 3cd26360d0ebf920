# Shared build conventions for every package.

# Executables that must sit side by side (the dev server finds wasmgen next to itself).
set(VORN_BIN_DIR ${CMAKE_BINARY_DIR}/bin)

set(VORN_SANITIZE "" CACHE STRING "sanitizers: empty, address (with undefined) or thread")
if(VORN_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(VORN_SANITIZE STREQUAL "fuzz")
  # Everything is instrumented for coverage; only the fuzz executables link libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(VORN_SANITIZE STREQUAL "thread")
  # GCC warns (-Wtsan) about the atomic fences inside Boost.Asio's own headers, which
  # ThreadSanitizer does not model; they are not ours to change, and -Werror would stop the tree.
  # Its -Wmaybe-uninitialized, under this instrumentation, takes a union member that is
  # destroyed only when its flag says it was built (vdom's modifier text) for one that may be
  # used unbuilt; the default tree, which checks the same code uninstrumented, keeps the warning.
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -Wno-tsan -Wno-maybe-uninitialized)
  add_link_options(-fsanitize=thread)
endif()

# One warning set for every tree, the wasm32 client's included (clang there, GCC on the host).
add_compile_options(-Wall -Wextra -Wno-unused-parameter)
# The test command (scripts/test) builds with warnings as errors, so a warning cannot pass into
# main unseen; day-to-day builds keep them as warnings.
option(VORN_WERROR "treat compiler warnings as errors" OFF)
if(VORN_WERROR)
  add_compile_options(-Werror)
endif()

# The dev server's own host tree: see vorn_dev_app.
option(VORN_DEV_APP "the application's sources unoptimised, from a precompiled header (the dev server's own tree)" OFF)

# Host programs link with lld (Debian's lld, which the wasm32 client needs anyway): watch mode
# relinks the server after every save, and lld links pellix in a fraction of GNU ld's or gold's
# time. The sanitizer and fuzz trees keep the default linker.
if(NOT VORN_WASM AND VORN_SANITIZE STREQUAL "")
  find_program(VORN_LLD NAMES ld.lld)
  # The dev server's own tree (VORN_DEV_APP, below) links with mold where it is installed: it
  # relinks that program after every save, and mold links it in about half of lld's time.
  find_program(VORN_MOLD NAMES mold)
  if(VORN_DEV_APP AND VORN_MOLD)
    add_link_options(-fuse-ld=mold)
    # And through GCC's driver rather than clang's, which takes longer to load itself than mold
    # takes to link the program (pellix: 74 ms against 47 ms a link at a load of 37 here): the
    # same objects and the same system libraries, handed to the same mold. GCC knows
    # -fuse-ld=mold from 12.1 on.
    find_program(VORN_GXX NAMES g++)
    if(VORN_GXX AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      execute_process(COMMAND ${VORN_GXX} -dumpfullversion OUTPUT_VARIABLE vorn_gxx_version OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(vorn_gxx_version VERSION_GREATER_EQUAL 12.1)
        set(CMAKE_CXX_LINK_EXECUTABLE "${VORN_GXX} <FLAGS> <CMAKE_CXX_LINK_FLAGS> <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")
      endif()
    endif()
  elseif(VORN_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()
# The server programs and the benchmarks link mimalloc: vorn_native_allocator.
include(${CMAKE_CURRENT_LIST_DIR}/native_allocator.cmake)

# In the dev server's own tree the application's archives are thin (they name their objects
# instead of holding copies), so a save's archive step writes a few hundred bytes, not megabytes.
if(NOT VORN_WASM AND VORN_DEV_APP)
  set(CMAKE_CXX_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_CXX_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
  # llvm-ar writes the symbol index with the archive, so the ranlib after it (a tenth of the
  # server step's archive-and-link time after a save) has nothing to add. GNU ar's "q" does not
  # write one: with it ranlib stays.
  get_filename_component(vorn_ar_name "${CMAKE_AR}" NAME)
  if(vorn_ar_name MATCHES "^llvm-ar")
    set(CMAKE_CXX_ARCHIVE_FINISH "")
  endif()
endif()

# vorn_test(NAME src... LIBS lib... [LABELS l...] [OPTIONS opt...] [DEFINES def...]
#           [DEPENDS target...] [SINGLE_THREADED]): one GoogleTest executable beside the code it
# tests, each test case registered with CTest on its own. OPTIONS and DEFINES are its private
# compile options and definitions; DEPENDS names targets (programs it runs) that must be built
# first. SINGLE_THREADED says that neither the test nor the code it tests starts a thread: the
# ThreadSanitizer tree then leaves it out. A source that does not exist stops the configure step:
# a test must never vanish from the run unnoticed.
function(vorn_test name)
  # An application that builds against this checkout (add_subdirectory) builds the framework's
  # libraries, not its tests: they are this project's own, run by its own test command.
  if(VORN_WASM OR NOT PROJECT_IS_TOP_LEVEL)
    return()
  endif()
  cmake_parse_arguments(T "SINGLE_THREADED" "" "LIBS;LABELS;OPTIONS;DEFINES;DEPENDS" ${ARGN})
  # ThreadSanitizer finds races only where threads run, so its tree leaves out the tests marked
  # single-threaded (the default and AddressSanitizer trees run every test). An unmarked test
  # runs under it: a new one is covered until someone decides otherwise.
  if(VORN_SANITIZE STREQUAL "thread" AND T_SINGLE_THREADED)
    return()
  endif()
  foreach(src IN LISTS T_UNPARSED_ARGUMENTS)
    if(NOT IS_ABSOLUTE ${src} AND NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${src})
      message(FATAL_ERROR "${name}: test source ${CMAKE_CURRENT_SOURCE_DIR}/${src} does not exist")
    endif()
  endforeach()
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # The code under test keeps its tree's optimisation; the test's own sources (GoogleTest's
  # macros over many cases) compile in about half the time unoptimised, and what they check
  # does not depend on it.
  if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
    target_compile_options(${name} PRIVATE -O0)
  endif()
  if(T_OPTIONS)
    target_compile_options(${name} PRIVATE ${T_OPTIONS})
  endif()
  if(T_DEFINES)
    target_compile_definitions(${name} PRIVATE ${T_DEFINES})
  endif()
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS "${T_LABELS}"
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()

# vorn_find_tool(VAR NAMES name... PACKAGE pkg FOR what [PATHS dir...]): the path of a program
# the tests need, or a configure error that names the Debian package scripts/setup installs.
# Without the tool the tests it runs would not be registered, and a green run would hide that.
function(vorn_find_tool var)
  cmake_parse_arguments(F "" "PACKAGE;FOR" "NAMES;PATHS" ${ARGN})
  find_program(${var} NAMES ${F_NAMES} PATHS ${F_PATHS})
  if(NOT ${var})
    list(GET F_NAMES 0 first)
    message(FATAL_ERROR "${first} not found: ${F_FOR} need it. Install the Debian package ${F_PACKAGE} (scripts/setup does).")
  endif()
endfunction()

# vorn_browser_shared(target): the packages the browser client shares are compiled without
# exceptions and RTTI for wasm32. On the host, a twin object library with those flags proves
# they still build that way.
# The sanitizer and fuzz trees skip the twin: it is a compile check, which the default tree
# (built by the test command too) already makes, and it would add a fifth of their build.
function(vorn_browser_shared target)
  # scripts/layer-check reads the mark: nothing this target compiles may reach a server-only
  # package, by include or by link.
  set_property(TARGET ${target} PROPERTY VORN_BROWSER_SHARED ON)
  if(VORN_WASM OR NOT PROJECT_IS_TOP_LEVEL OR NOT VORN_SANITIZE STREQUAL "")
    return()
  endif()
  get_target_property(srcs ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(abs)
  foreach(s IN LISTS srcs)
    if(s MATCHES "\\.cpp$")
      if(IS_ABSOLUTE ${s})
        list(APPEND abs ${s})
      else()
        list(APPEND abs ${dir}/${s})
      endif()
    endif()
  endforeach()
  if(NOT abs)
    return()
  endif()
  add_library(${target}_noexcept_check OBJECT ${abs})
  target_compile_options(${target}_noexcept_check PRIVATE -fno-exceptions -fno-rtti)
  target_link_libraries(${target}_noexcept_check PRIVATE ${target})
  # Each source compiles as in the target itself, private include folders and definitions too
  # (as system folders: the warnings are the target's own build's to report).
  target_include_directories(${target}_noexcept_check SYSTEM PRIVATE $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
  target_compile_definitions(${target}_noexcept_check PRIVATE $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
  set_target_properties(${target}_noexcept_check PROPERTIES EXCLUDE_FROM_ALL OFF)
endfunction()

# vorn_fuzz(NAME src... LIBS lib... CORPUS dir): a libFuzzer target, built only in the fuzz tree
# (clang, VORN_FUZZ=ON). CTest runs it for a short bounded time over its seed corpus, so a crash
# that comes back fails the test run; `scripts/fuzz NAME SECONDS` runs it longer. The target
# `vorn_fuzzers` builds them all and nothing else (what the fuzz tree's tests need).
option(VORN_FUZZ "build the libFuzzer targets (clang only)" OFF)
set(VORN_FUZZ_SECONDS 20 CACHE STRING "how long each fuzz target runs under CTest")
function(vorn_fuzz name)
  if(NOT VORN_FUZZ OR VORN_WASM)
    return()
  endif()
  cmake_parse_arguments(F "" "CORPUS" "LIBS" ${ARGN})
  add_executable(${name} ${F_UNPARSED_ARGUMENTS})
  set_property(GLOBAL APPEND PROPERTY VORN_FUZZ_TARGETS ${name})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
      $<TARGET_FILE:${name}> -max_total_time=${VORN_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=2048
      -print_final_stats=1 ${work} ${CMAKE_CURRENT_SOURCE_DIR}/${F_CORPUS})
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 600)
  file(MAKE_DIRECTORY ${work})
endfunction()

# vorn_app_pch_headers(out): the headers every page and kit source includes, which an app's
# precompiled header holds (see vorn_client_pch), as a list in `out`.
function(vorn_app_pch_headers out)
  # The framework's root from this file's place, not PROJECT_SOURCE_DIR: an application that adds
  # vorn as a subdirectory calls this from its own project.
  get_filename_component(_vorn_root "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/.." ABSOLUTE)
  set(${out}
    <cstdint> <functional> <map> <memory> <set> <string> <string_view> <utility> <vector>
    "${_vorn_root}/vdom/signal.hpp"
    "${_vorn_root}/vdom/tags.hpp"
    "${_vorn_root}/vdom/el.hpp"
    "${_vorn_root}/vdom/render_html.hpp"
    "${_vorn_root}/vdom/precompiled_uses.hpp"
    PARENT_SCOPE)
endfunction()

# vorn_client_pch(target): in the wasm32 build, the target's sources start from a precompiled
# header of what every page and kit source includes: the standard library headers they use and
# the vdom headers. Parsing those is most of a page's compile; precompiled, a one-page edit
# compiles in about a third of the time. Kit and app headers stay out of it on purpose: a header
# in the precompiled set rebuilds the whole header (about a second) before anything else when it
# is edited, and a kit header is edited far more often than vdom. The host build, which the
# tests compile, keeps checking that each source includes what it uses.
option(VORN_WASM_PCH "precompiled header for the wasm32 client sources" ON)
function(vorn_client_pch target)
  if(NOT VORN_WASM OR NOT VORN_WASM_PCH)
    return()
  endif()
  vorn_app_pch_headers(headers)
  target_precompile_headers(${target} PRIVATE ${headers})
  # In the development build the header's inline functions and the templates it instantiates
  # are compiled once, into an object of their own, instead of into every source that uses them
  # (-fpch-codegen): a page's compile after a save skips that code generation, and its object is
  # a third of the size to link. The release build keeps the plain header, so that -Oz sees all
  # of the code in each source.
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    return()
  endif()
  separate_arguments(codegen_flags UNIX_COMMAND "${CMAKE_CXX_FLAGS_DEBUG} -ffunction-sections -fdata-sections")
  vorn_pch_code_object(${target} "${headers}" obj --target=${VORN_WASM_TRIPLE} ${codegen_flags})
endfunction()

# vorn_pch_code_object(target headers suffix flags...): the code of the target's precompiled
# header (of `headers`) compiled once with `flags` into cmake_pch.hxx.code.<suffix>, which
# whatever links the target links too; the header itself is built with -fpch-codegen.
function(vorn_pch_code_object target headers suffix)
  set(pch ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}.dir/cmake_pch.hxx)
  # CMake rewrites the header's include list without a newer time stamp, so a tree configured
  # before the list changed would keep its old precompiled header (and clang refuses it). The
  # list is also written to a file of its own, which changes only with it, and the header
  # depends on that file.
  file(CONFIGURE OUTPUT ${pch}.list CONTENT "${headers}\n")
  set_source_files_properties(${pch}.cxx PROPERTIES COMPILE_OPTIONS "-fpch-codegen" OBJECT_DEPENDS ${pch}.list)
  add_custom_command(OUTPUT ${pch}.code.${suffix}
    COMMAND ${CMAKE_CXX_COMPILER} ${ARGN} -c ${pch}.pch -o ${pch}.code.${suffix}
    DEPENDS ${pch}.pch
    COMMENT "Compiling the code of ${target}'s precompiled header")
  # Its own target: an output of the target's own custom commands would come before the header
  # it is made from.
  add_custom_target(${target}_pch_code ALL DEPENDS ${pch}.code.${suffix})
  target_link_libraries(${target} INTERFACE ${pch}.code.${suffix})
endfunction()

# vorn_dev_app(target [PCH]): in the host tree the development server rebuilds its own program in
# (the "dev" preset: VORN_DEV_APP), the application's sources compile unoptimised, and with PCH
# from the client's precompiled header: after a save that program is rebuilt from the one source
# that changed against the framework's libraries, which the same tree builds optimised once. A
# one-page edit then compiles in about a tenth of the optimised compile's time. Every other tree (the tests', the release
# build) compiles the application like the framework.
function(vorn_dev_app target)
  if(VORN_WASM OR NOT VORN_DEV_APP)
    return()
  endif()
  cmake_parse_arguments(D "PCH" "" "" ${ARGN})
  # Unoptimised and without debug information, which is a quarter of such a compile (the
  # default tree, -O2 -g, is the one to step through).
  target_compile_options(${target} PRIVATE -O0 -g0)
  if(NOT D_PCH)
    return()
  endif()
  vorn_app_pch_headers(headers)
  target_precompile_headers(${target} PRIVATE ${headers})
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  # As in the client's development build (vorn_client_pch): the templates the header uses are
  # instantiated, and its inline code compiled, once, into an object of its own, instead of in
  # every source that includes it.
  target_compile_options(${target} PRIVATE -fpch-instantiate-templates)
  vorn_pch_code_object(${target} "${headers}" o -O0 -g0)
endfunction()

# vorn_write_layer_table(FILE packages...): writes, for scripts/layer-check, each package in
# order with its targets: what each compiles, what it links, and whether the browser shares it.
# Lines: "package DIR", "target NAME DIR SHARED", "source NAME PATH", "link NAME LIBRARY".
function(vorn_write_layer_table file)
  set(out "")
  foreach(pkg IN LISTS ARGN)
    string(APPEND out "package ${pkg}\n")
  endforeach()
  foreach(pkg IN LISTS ARGN)
    set(dirs ${CMAKE_SOURCE_DIR}/${pkg})
    while(dirs)
      list(POP_FRONT dirs dir)
      get_directory_property(subdirs DIRECTORY ${dir} SUBDIRECTORIES)
      list(APPEND dirs ${subdirs})
      get_directory_property(targets DIRECTORY ${dir} BUILDSYSTEM_TARGETS)
      foreach(t IN LISTS targets)
        get_target_property(type ${t} TYPE)
        if(type STREQUAL "UTILITY")
          continue()
        endif()
        get_target_property(shared ${t} VORN_BROWSER_SHARED)
        string(APPEND out "target ${t} ${pkg} ${shared}\n")
        get_target_property(src_dir ${t} SOURCE_DIR)
        get_target_property(srcs ${t} SOURCES)
        foreach(s IN LISTS srcs)
          if(s MATCHES "^\\$<")
            continue()
          endif()
          cmake_path(ABSOLUTE_PATH s BASE_DIRECTORY ${src_dir})
          string(APPEND out "source ${t} ${s}\n")
        endforeach()
        set(libs)
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
          get_target_property(direct ${t} LINK_LIBRARIES)
          if(direct)
            list(APPEND libs ${direct})
          endif()
        endif()
        get_target_property(iface ${t} INTERFACE_LINK_LIBRARIES)
        if(iface)
          list(APPEND libs ${iface})
        endif()
        foreach(l IN LISTS libs)
          string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" l "${l}")
          if(TARGET ${l})
            string(APPEND out "link ${t} ${l}\n")
          endif()
        endforeach()
      endforeach()
    endwhile()
  endforeach()
  file(WRITE ${file} "${out}")
endfunction()
