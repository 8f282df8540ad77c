# The locale every test runs in: a German desk's. The program reads the system locale (the log's date,
# SALTO dates in the short local form, the numbers of spin boxes), so the tests see what an operator sees.
# scripts/install-deps.sh generates it.
set(BADGORA_TEST_LOCALE de_DE.UTF-8)

# badgora_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [TIMEOUT <s>] [WINDOWS])
# Adds one Qt Test executable, registered with CTest, run offscreen in a fixed locale. Only a test that
# shows windows says WINDOWS; every other one is checked to load no widget library (link_no_widgets).
function(badgora_add_test)
  cmake_parse_arguments(T "WINDOWS" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE badgora_common Qt6::Test ${T_LIBS})
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if(NOT T_WINDOWS)
    set_property(GLOBAL APPEND PROPERTY BADGORA_WINDOWLESS_PROGRAMS ${T_NAME})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=${BADGORA_TEST_LOCALE};BADGORA_BIN=${CMAKE_BINARY_DIR}/bin;BADGORA_SECRET_STORE=file")
endfunction()

# badgora_windowless(<targets...>): programs without windows, checked like the tests.
function(badgora_windowless)
  set_property(GLOBAL APPEND PROPERTY BADGORA_WINDOWLESS_PROGRAMS ${ARGN})
endfunction()
