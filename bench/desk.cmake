# The desk's speed and memory targets at 100,000 persons (run by scripts/bench.sh).

# The person table and the session over it: search filter, walk after a load, find, bytes per person.
target_link_libraries(bench_person_table PRIVATE bench_support badgora_desk)

# The real main window with 100,000 persons from ship-sim: memory after the load, filter and paging with
# a synchronous repaint of the grid.
add_executable(bench_desk_grid bench_desk_grid.cpp bench_desk_support.h)
target_link_libraries(bench_desk_grid PRIVATE bench_support badgora_app badgora_ui badgora_services badgora_desk)
add_dependencies(bench_desk_grid ship-sim)

# Start-up to the first painted main window with an empty SHIP answer, in fresh processes.
add_executable(bench_desk_startup bench_desk_startup.cpp bench_desk_support.h)
target_link_libraries(bench_desk_startup PRIVATE bench_support badgora_app badgora_ui badgora_services badgora_desk)
add_dependencies(bench_desk_startup ship-sim)
