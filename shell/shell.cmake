# Window models of the shell (no toolkit): frmMain with the token pass and
# the verify page, frmSplash, frmWait.
vm_library(vm_shell_models SOURCES frm_main.cpp process_article.cpp frm_splash.cpp command_line.cpp
  DEPS vm_settings vm_sources vm_synonyms vm_engine vm_controls vm_platform vm_common)
vm_add_test(shell_models_tests LABEL models
  SOURCES tests/frm_main_test.cpp tests/frm_splash_test.cpp tests/command_line_test.cpp
          tests/frm_main_spintax_test.cpp
  DEPS vm_shell_models vm_platform_fake)

if(VM_GUI)
  include(views.cmake OPTIONAL)
endif()
