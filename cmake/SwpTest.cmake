# swp_add_test(NAME SOURCES src... LIBS lib... [GUI])
# One executable per test file, registered with CTest. GUI tests run on the
# offscreen platform so they need no display.
function(swp_add_test name)
    cmake_parse_arguments(T "GUI" "" "SOURCES;LIBS" ${ARGN})
    qt_add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} Qt6::Test swp_warnings)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
    add_test(NAME ${name} COMMAND ${name})
    set(env "QT_QPA_PLATFORM=offscreen")
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 300)
endfunction()

# swp_add_sharded_test(NAME SHARDS n TIMEOUT s [COST c] [ENVIRONMENT var=value...]
#                      COMMAND cmd...)
# A test that mostly waits, run as n CTest entries NAME_1of<n>... at once:
# each gets SWP_TEST_SHARD=k/n and runs its share of the rows
# (tests/support/testshard.h). With n 1, one entry NAME. COST: about the
# seconds an entry takes; CTest starts the costliest first when it has no
# times of its own (a fresh clone), so that no long test starts last.
function(swp_add_sharded_test name)
    cmake_parse_arguments(T "" "SHARDS;TIMEOUT;COST" "ENVIRONMENT;COMMAND" ${ARGN})
    if(NOT T_COST)
        set(T_COST 0)
    endif()
    if(NOT T_SHARDS OR T_SHARDS LESS 2)
        add_test(NAME ${name} COMMAND ${T_COMMAND})
        set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} COST ${T_COST})
        if(T_ENVIRONMENT)
            set_tests_properties(${name} PROPERTIES ENVIRONMENT "${T_ENVIRONMENT}")
        endif()
        return()
    endif()
    foreach(k RANGE 1 ${T_SHARDS})
        set(entry ${name}_${k}of${T_SHARDS})
        add_test(NAME ${entry} COMMAND ${T_COMMAND})
        set_tests_properties(${entry} PROPERTIES TIMEOUT ${T_TIMEOUT} COST ${T_COST}
            ENVIRONMENT "${T_ENVIRONMENT};SWP_TEST_SHARD=${k}/${T_SHARDS}")
    endforeach()
endfunction()
