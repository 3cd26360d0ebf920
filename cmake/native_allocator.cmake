# The native programs' allocator: with VORN_NATIVE_ALLOCATOR on, the servers (the example's
# pellix and an application's server, the development server inside them) and the benchmarks of
# vorn's code link mimalloc, which then serves every malloc and operator new of the process in
# place of the C library's allocator.
#
# Why: a server's work is many small blocks freed together (a request's tree, a decoded gob
# value) and then a large request (the next value's list, a response buffer). glibc keeps small
# freed chunks in its fastbins, and the next large request makes it consolidate all of them; every
# small allocation after that is split off the merged chunk on malloc's slow path. Decoding a
# list of 1,000 quotes runs at half its speed for that alone (34k decodes/s with glibc's malloc,
# 65k with mimalloc, same build, same machine); mimalloc's per-page free lists have no such step.
# The benchmarks link it whenever the servers do, because they measure what the servers run.
#
# Never in the sanitizer and fuzz trees: AddressSanitizer, ThreadSanitizer and libFuzzer replace
# malloc themselves, and must see every allocation. Never in the wasm32 client: its heap is
# platform/heap. Test programs keep the C library's allocator (they check behaviour, not speed);
# the whole-program tests run the real pellix, with whatever it links.
#
# On by default in the native trees without a sanitizer. mimalloc keeps a freed span committed
# until the thread that owns it takes a page from that segment again, which an idle I/O thread
# never does; so after a large request body the threads that freed it (the pool thread that
# handled it, the I/O thread that read it) collect with the decommit delay at zero, at once and
# again a little later (platform/http/memory_return.hpp), and the server returns to about its
# size as with glibc's malloc (PellixProgram.PostedStateEntriesCostBoundedMemory holds it there).
#
# A tree that asks for it and has no mimalloc stops at configure with the package to install,
# rather than falling back: a quiet fallback would build a server that is measurably slower than
# the one the benchmarks describe, and nobody would notice.
if(NOT VORN_WASM AND VORN_SANITIZE STREQUAL "")
  set(vorn_native_allocator_default ON)
else()
  set(vorn_native_allocator_default OFF)
endif()
option(VORN_NATIVE_ALLOCATOR "link the server programs and the benchmarks with mimalloc" ${vorn_native_allocator_default})

if(VORN_NATIVE_ALLOCATOR AND NOT VORN_WASM)
  if(NOT VORN_SANITIZE STREQUAL "")
    message(FATAL_ERROR "VORN_NATIVE_ALLOCATOR=ON cannot be combined with VORN_SANITIZE=${VORN_SANITIZE}: the sanitizer brings its own malloc. Configure this tree with -DVORN_NATIVE_ALLOCATOR=OFF.")
  endif()
  if(NOT TARGET mimalloc)
    find_package(mimalloc 2.0 CONFIG QUIET)
    # An application adds vorn as a subdirectory and links its own server from its top folder,
    # where a target imported here would otherwise not be seen.
    if(TARGET mimalloc)
      set_target_properties(mimalloc PROPERTIES IMPORTED_GLOBAL TRUE)
    endif()
  endif()
  if(NOT TARGET mimalloc)
    message(FATAL_ERROR "mimalloc not found: vorn's server programs and benchmarks link it in place of the C library's malloc. Install the Debian package libmimalloc-dev (scripts/setup does), or configure with -DVORN_NATIVE_ALLOCATOR=OFF to build with the C library's malloc.")
  endif()
endif()

# vorn_native_allocator(target [CHECK arg...]): the executable `target` links mimalloc where the
# tree uses it (see above); elsewhere nothing changes. With CHECK, and in this project's own
# tests, CTest runs the program with those arguments and checks that its malloc, free and
# operator new are mimalloc's (scripts/allocator-check): a link line that lost it, or a linker
# that dropped the library as unused, fails there and not only as a slower benchmark.
function(vorn_native_allocator target)
  if(VORN_WASM OR NOT VORN_NATIVE_ALLOCATOR)
    return()
  endif()
  cmake_parse_arguments(A "" "" "CHECK" ${ARGN})
  # The program's own references to malloc and operator new are what the linker resolves against
  # the library, so it stays needed even where libraries are linked --as-needed; being named
  # before the C and C++ runtimes, it comes first in the dynamic linker's search order, and its
  # definitions win for every library of the process too.
  target_link_libraries(${target} PRIVATE mimalloc)
  if("${A_CHECK}" STREQUAL "" OR NOT PROJECT_IS_TOP_LEVEL)
    return()
  endif()
  vorn_find_tool(VORN_PYTHON NAMES python3 PACKAGE python3 FOR "the allocator check")
  add_test(NAME ${target}_uses_mimalloc
    COMMAND ${VORN_PYTHON} ${PROJECT_SOURCE_DIR}/scripts/allocator-check $<TARGET_FILE:${target}> ${A_CHECK})
  set_tests_properties(${target}_uses_mimalloc PROPERTIES LABELS scripts TIMEOUT 60)
endfunction()
