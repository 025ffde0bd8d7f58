# The console host and the headless runner (library), and the bookscript program.
vm_library(bv_script_console SOURCES console_host.cpp console_run.cpp DEPS bv_script)
if(TARGET bv_archive)
  add_executable(bookscript bookscript_main.cpp)
  target_link_libraries(bookscript PRIVATE bv_script_console bv_archive)
  vm_target_defaults(bookscript)
endif()
