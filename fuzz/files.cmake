# Files the program reads from disk or from the encoder tool: CONFIG.INI, Data/printed.txt, the tool's
# result files, card templates and the expressions inside them.
badgora_fuzz_target(NAME ini_file SOURCES fuzz_ini_file.cpp LIBS badgora_foundation)
badgora_fuzz_target(NAME printed_list SOURCES fuzz_printed_list.cpp LIBS badgora_persons)
badgora_fuzz_target(NAME encoder_files SOURCES fuzz_encoder_files.cpp LIBS badgora_encoder)
badgora_fuzz_target(NAME report_template SOURCES fuzz_report_template.cpp LIBS badgora_reports)
badgora_fuzz_target(NAME report_expression SOURCES fuzz_report_expression.cpp LIBS badgora_reports badgora_test_support)
