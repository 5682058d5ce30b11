# Helpers shared by the folders: one library per product folder, one test executable per test folder.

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
endfunction()

# orlin_add_test(<name> [LOOPBACK] [DEPS <targets...>] [LABELS <labels...>])
# Builds every *.cpp of the current test folder into one GoogleTest executable registered with CTest.
# LOOPBACK: the tests listen on the fixed ports of the original servers on loopback addresses, so
# CTest runs such tests one at a time (tests without network still run beside them).
function(orlin_add_test name)
    cmake_parse_arguments(ARG "LOOPBACK" "" "DEPS;LABELS" ${ARGN})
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
    include(GoogleTest)
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS "${ARG_LABELS}"
                   ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${lock})
endfunction()
