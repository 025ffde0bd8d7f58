# The wx views of the shell and the capture window, and the desktop program.
# The wx flags go on the view targets only, so a wx include in a model target fails to build.
find_package(wxWidgets 3.2 REQUIRED COMPONENTS webview core base)

vm_library(vm_shell_views
  SOURCES views/main_view.cpp views/splash_view.cpp
          ${PROJECT_SOURCE_DIR}/sources/views/open_url_view.cpp
  DEPS vm_shell_models vm_sources vm_controls_wx ${wxWidgets_LIBRARIES})
target_include_directories(vm_shell_views SYSTEM PUBLIC ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(vm_shell_views PUBLIC ${wxWidgets_DEFINITIONS})
target_compile_options(vm_shell_views PUBLIC ${wxWidgets_CXX_FLAGS})

add_executable(verbamill app/verbamill_main.cpp)
target_link_libraries(verbamill PRIVATE vm_shell_views vm_shell_models vm_platform_wx
  vm_synonyms vm_synonyms_net ${wxWidgets_LIBRARIES})
vm_target_defaults(verbamill)
if(TARGET vm_synonyms_views)
  target_link_libraries(verbamill PRIVATE vm_synonyms_views)
  target_compile_definitions(verbamill PRIVATE VM_HAVE_SYNONYM_VIEWS)
endif()
if(TARGET vm_site_views AND TARGET vm_export_views)
  target_link_libraries(verbamill PRIVATE vm_site_views vm_export_views)
  target_compile_definitions(verbamill PRIVATE VM_HAVE_EXPORT_VIEWS)
endif()
set_target_properties(verbamill PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})

if(VM_TESTS)
  # The window flows, driven from outside the program as a person would
  # (private X server, window manager, accessibility bus; see tests/gui/).
  add_test(NAME verbamill_gui_flows
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/tests/verbamill_flows.py
            --verbamill $<TARGET_FILE:verbamill> --source ${PROJECT_SOURCE_DIR}
            --artifacts ${CMAKE_BINARY_DIR}/gui-artifacts/verbamill)
  set_tests_properties(verbamill_gui_flows PROPERTIES LABELS gui TIMEOUT 300)
  # The output windows (SQL, feed, spintax, site), the configuration page and
  # the article sources (text file, web page), driven the same way.
  add_test(NAME verbamill_gui_output_flows
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/tests/verbamill_output_flows.py
            --verbamill $<TARGET_FILE:verbamill> --source ${PROJECT_SOURCE_DIR}
            --artifacts ${CMAKE_BINARY_DIR}/gui-artifacts/verbamill-output)
  set_tests_properties(verbamill_gui_output_flows PROPERTIES LABELS gui TIMEOUT 300)
endif()
