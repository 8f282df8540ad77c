# What comes in from the network: the SHIP client's answers from a SALTO server, and the requests the
# SALTO stand-in reads from its clients.
badgora_fuzz_target(NAME ship_answer SOURCES fuzz_ship_answer.cpp LIBS badgora_desk badgora_persons)
badgora_fuzz_target(NAME ship_answer_reader SOURCES fuzz_ship_answer_reader.cpp LIBS badgora_ship)
badgora_fuzz_target(NAME ship_sim_request SOURCES fuzz_ship_sim_request.cpp LIBS ship_sim_lib)
