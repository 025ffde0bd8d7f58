# Tests of the book archive, the codec and bookpack (included from the
# runtime CMakeLists; paths are relative to bookviewer/runtime).
if(NOT VM_TESTS)
  return()
endif()

# A tiny program that reads the book appended to itself: the base executable
# of the books the tests build, so they never depend on the viewer.
add_executable(archive_self_stub tests/archive_self_stub.cpp)
target_link_libraries(archive_self_stub PRIVATE bv_archive)
vm_target_defaults(archive_self_stub)

vm_add_test(archive_tests LABEL core
  SOURCES tests/archive_codec_test.cpp tests/archive_reader_test.cpp
          tests/archive_bookpack_test.cpp tests/archive_hostile_test.cpp
          tests/archive_test_writer.cpp
  DEPS bv_archive bv_bookpack)
target_compile_definitions(archive_tests PRIVATE
  ARCHIVE_STUB="$<TARGET_FILE:archive_self_stub>"
  BOOKPACK_EXE="$<TARGET_FILE:bookpack>")
add_dependencies(archive_tests archive_self_stub bookpack)
