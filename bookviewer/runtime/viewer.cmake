# The viewer: core (start-up rules, extraction folder, temporary-file
# registry, single-instance lock, shortcut, search, generated pages, layout
# tables), window models (frame and browser view, headless), and the wx views.
# Included from this folder's CMakeLists.txt.

# The viewer's icon (packaging/icons/bookviewer.svg) compiled in, for the shortcut it offers.
set(BV_VIEWER_ICON ${PROJECT_SOURCE_DIR}/packaging/icons/bookviewer.svg)
file(READ ${BV_VIEWER_ICON} BV_VIEWER_ICON_SVG)
configure_file(viewer_icon.cpp.in ${CMAKE_CURRENT_BINARY_DIR}/viewer_icon.cpp @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${BV_VIEWER_ICON})

vm_library(bv_viewer_core
  SOURCES temp_registry.cpp extraction.cpp instance_lock.cpp exit_signals.cpp shortcut.cpp search.cpp
          generated_pages.cpp viewer_layout.cpp reading.cpp best_matches.cpp contents_page.cpp
          ${CMAKE_CURRENT_BINARY_DIR}/viewer_icon.cpp
  DEPS bv_archive bv_booktext vm_common)

# Window models: start-up sequence, frame, splash and browser view (no toolkit).
vm_library(bv_viewer_models
  SOURCES startup.cpp frame_model.cpp viewer_browser_model.cpp
  DEPS bv_viewer_core bv_archive vm_platform)

# The command language's host over the viewer (no toolkit).
vm_library(bv_viewer_script
  SOURCES viewer_script_host.cpp
  DEPS bv_viewer_models bv_script bv_script_console)

if(VM_TESTS)
  vm_add_test(viewer_script_tests LABEL models
    SOURCES tests/viewer_script_host_test.cpp
    DEPS bv_viewer_script vm_platform_fake)
  vm_add_test(viewer_core_tests LABEL core
    SOURCES tests/viewer_registry_test.cpp tests/viewer_search_test.cpp
            tests/viewer_pages_test.cpp tests/viewer_layout_test.cpp tests/viewer_reading_test.cpp
    DEPS bv_viewer_core)
  vm_add_test(viewer_model_tests LABEL models
    SOURCES tests/viewer_startup_test.cpp tests/viewer_browser_test.cpp
            tests/viewer_contents_test.cpp
    DEPS bv_viewer_models vm_platform_fake)
endif()

# Search speed beside a plain scan of the same files.
vm_add_benchmark(viewer_search_bench SOURCES tests/viewer_search_bench.cpp DEPS bv_viewer_core)
# Search probe on a real book: the first results of queries and their times
# (scripts/search_quality.py runs it on a packed manual).
if(VM_BENCHMARKS)
  add_executable(search_rank_probe tests/search_rank_probe.cpp)
  target_link_libraries(search_rank_probe PRIVATE bv_viewer_core)
  vm_target_defaults(search_rank_probe)
endif()
