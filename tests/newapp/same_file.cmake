# Fails, naming both, unless files A and B hold the same bytes.
file(SHA256 "${A}" a)
file(SHA256 "${B}" b)
if(NOT a STREQUAL b)
  message(FATAL_ERROR "${B} differs from ${A}: copy the change over (new apps get the template's copy)")
endif()
