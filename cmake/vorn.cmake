# Shared build conventions for every package.

# Executables that must sit side by side (the dev server finds wasmgen next to itself).
set(VORN_BIN_DIR ${CMAKE_BINARY_DIR}/bin)

set(VORN_SANITIZE "" CACHE STRING "sanitizers: empty, address (with undefined) or thread")
if(VORN_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(VORN_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(NOT VORN_WASM)
  add_compile_options(-Wall -Wextra -Wno-unused-parameter)
endif()

# vorn_test(NAME src... LIBS lib...): one GoogleTest executable beside the code it tests,
# each test case registered with CTest on its own.
function(vorn_test name)
  if(VORN_WASM)
    return()
  endif()
  cmake_parse_arguments(T "" "" "LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS "${T_LABELS}"
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()

# vorn_browser_shared(target): the packages the browser client shares are compiled without
# exceptions and RTTI for wasm32. On the host, a twin object library with those flags proves
# they still build that way.
function(vorn_browser_shared target)
  if(VORN_WASM)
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
  set_target_properties(${target}_noexcept_check PROPERTIES EXCLUDE_FROM_ALL OFF)
endfunction()
