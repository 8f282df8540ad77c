# One interface target that carries warnings and Qt defines for every target of the project.
add_library(badgora_common INTERFACE)
target_compile_definitions(badgora_common INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_NO_URL_CAST_FROM_STRING
  QT_USE_QSTRINGBUILDER)
target_compile_options(badgora_common INTERFACE -Wall -Wextra -Wpedantic)
target_include_directories(badgora_common INTERFACE ${PROJECT_SOURCE_DIR}/src)
