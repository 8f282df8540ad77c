# SHIP benchmarks: the person load from ship-sim against the protocol's floor, ship-sim's page time,
# badgoractl users as a process of its own against the same floor, the event gaps during a load (bench_ship_load), and the answer reader against plain pugixml (bench_ship_parse).
add_executable(bench_ship_load bench_ship_load.cpp)
target_link_libraries(bench_ship_load PRIVATE bench_support badgora_desk badgora_ship badgora_persons Qt6::Network)
add_dependencies(bench_ship_load ship-sim badgoractl)

add_executable(bench_ship_parse bench_ship_parse.cpp SaltoAnswerSample.cpp SaltoAnswerSample.h)
target_link_libraries(bench_ship_parse PRIVATE bench_support badgora_ship PkgConfig::PUGIXML)
