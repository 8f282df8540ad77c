# Card printing with the shipped card template against 100,000 persons: one card to a 300 dpi image and to
# PDF (template load included, as every print job loads it), and a batch of 500 cards to one PDF folder.
add_executable(bench_cards bench_cards.cpp)
target_link_libraries(bench_cards PRIVATE bench_support badgora_reports badgora_desk badgora_persons Qt6::Gui)
target_compile_definitions(bench_cards PRIVATE
  SHIPPED_CARD="${PROJECT_SOURCE_DIR}/resources/reports_benutzer/Auswertungen/Ausweis.fr3")
