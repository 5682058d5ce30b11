# Helpers shared by the folders: one library per product folder, one test executable per test folder.

# orlin_precompile(<target> <Library|Test>)
# Precompiles the heavy common headers (cmake/pch/<kind>.h) once for the target instead of parsing
# them again for every source. C sources of the target are left alone.
function(orlin_precompile target kind)
    if(ORLIN_PCH)
        target_precompile_headers(${target} PRIVATE
            "$<$<COMPILE_LANGUAGE:CXX>:${CMAKE_SOURCE_DIR}/cmake/pch/${kind}.h>")
    endif()
endfunction()

# orlin_add_library(<target> [DEPS <targets...>] [EXCLUDE_DIRS <sub-folders...>])
# Collects every source of the current folder (and its subfolders) into one static library.
function(orlin_add_library target)
    cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE_DIRS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.c
        ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
    # Sub-folders that build targets of their own.
    foreach(dir IN LISTS ARG_EXCLUDE_DIRS)
        list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${dir}/")
    endforeach()
    if(NOT sources MATCHES "\\.(cpp|c)(;|$)")
        # A folder whose sources have not arrived yet still yields a library.
        file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp "")
        list(APPEND sources ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
    endif()
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    orlin_precompile(${target} Library)
endfunction()

# orlin_add_test(<name> [LOOPBACK] [FIXED_PORTS <regex>] [DEPS <targets...>] [LABELS <labels...>])
# Builds every *.cpp of the current test folder into one GoogleTest executable registered with CTest,
# one CTest test a case. LOOPBACK: the tests listen on loopback addresses; each test process takes
# addresses of its own (tests/fakes/LoopbackAddress.h), so they run beside each other.
# FIXED_PORTS: the cases whose full name matches the regex listen on the fixed ports 6990/6991 of
# the peer servers; CTest runs those one at a time (RESOURCE_LOCK fixed_peer_ports).
function(orlin_add_test name)
    cmake_parse_arguments(ARG "LOOPBACK" "FIXED_PORTS" "DEPS;LABELS" ${ARGN})
    set(lock "")
    if(ARG_LOOPBACK)
        set(lock RESOURCE_LOCK loopback)
    endif()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    if(NOT sources MATCHES "\\.cpp(;|$)")
        return()
    endif()
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock Qt6::Test orlin_test_main)
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
    # GoogleTest's assertion macros expand to if/else and trip this warning inside unbraced ifs.
    target_compile_options(${name} PRIVATE -Wno-dangling-else)
    orlin_precompile(${name} Test)
    include(GoogleTest)
    # The list is taken when CTest starts rather than after every link, so a build runs no test
    # program; the list of one program costs a fraction of a second.
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        TEST_LIST ${name}_TESTS
        PROPERTIES LABELS "${ARG_LABELS}"
                   ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${lock})
    if(ARG_FIXED_PORTS)
        # Runs after the discovered list is read: locks the cases that need the fixed ports.
        set(lock_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_fixed_ports.cmake)
        file(WRITE ${lock_script}
            "foreach(test IN LISTS ${name}_TESTS)\n"
            "    if(test MATCHES [==[${ARG_FIXED_PORTS}]==])\n"
            "        set_tests_properties(\"\${test}\" PROPERTIES RESOURCE_LOCK fixed_peer_ports)\n"
            "    endif()\n"
            "endforeach()\n")
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${lock_script})
    endif()
endfunction()
