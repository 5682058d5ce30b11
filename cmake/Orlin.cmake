# Helpers shared by the folders: one library per product folder, one test executable per test folder.

include(${CMAKE_CURRENT_LIST_DIR}/OrlinUnity.cmake)

# orlin_cpp_sources(<target> <out>): the target's C++ sources, as full paths.
function(orlin_cpp_sources target out)
    get_target_property(sources ${target} SOURCES)
    get_target_property(folder ${target} SOURCE_DIR)
    set(result "")
    foreach(source IN LISTS sources)
        if(NOT source MATCHES "\\.cpp$")
            continue()
        endif()
        if(NOT IS_ABSOLUTE "${source}")
            set(source "${folder}/${source}")
        endif()
        list(APPEND result "${source}")
    endforeach()
    set(${out} "${result}" PARENT_SCOPE)
endfunction()

# orlin_precompile(<target> <Library|Test>)
# Precompiles the heavy common headers (cmake/pch/<kind>.h) once for the target instead of parsing
# them again for every source. C sources of the target are left alone.
# The precompiled Qt headers define Qt's keywords emit, signals and slots as macros in every
# source. A source that uses one of them as a name of its own (a parameter "emit") would be
# rewritten by them, so such a source is compiled without the precompiled headers.
function(orlin_precompile target kind)
    if(NOT ORLIN_PCH)
        return()
    endif()
    target_precompile_headers(${target} PRIVATE
        "$<$<COMPILE_LANGUAGE:CXX>:${CMAKE_SOURCE_DIR}/cmake/pch/${kind}.h>")
    orlin_cpp_sources(${target} sources)
    set(name_use "(^|[^A-Za-z0-9_])(emit|signals|slots)[ \t]*[.(),;=&*[]|[&*][ \t]*(emit|signals|slots)([^A-Za-z0-9_]|$)")
    foreach(source IN LISTS sources)
        file(STRINGS "${source}" uses REGEX "${name_use}")
        if(uses)
            set_source_files_properties("${source}" TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
        endif()
    endforeach()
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

# orlin_add_test(<name> [LOOPBACK] [SERIAL <regex>] [DEPS <targets...>] [LABELS <labels...>])
# Builds every *.cpp of the current test folder into one GoogleTest executable registered with CTest,
# one CTest test a case. LOOPBACK: the tests listen on loopback addresses; each test process takes
# addresses of its own (tests/fakes/LoopbackAddress.h), so they run beside each other.
# SERIAL: the cases whose full name ("Suite.Case") matches the regex need what no address of their
# own gives them, such as an address a test certificate names; CTest runs those one at a time
# (RESOURCE_LOCK fixed_ports).
function(orlin_add_test name)
    cmake_parse_arguments(ARG "LOOPBACK" "SERIAL" "DEPS;LABELS" ${ARGN})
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
    orlin_unity_tests(${name})
    include(GoogleTest)
    # The list is taken after each link: the program starts, prints its cases and ends (about half
    # a second of processor time), beside the rest of the build.
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 60
        TEST_LIST ${name}_TESTS
        PROPERTIES LABELS "${ARG_LABELS}"
                   ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    if(ARG_SERIAL)
        # Read by CTest after the discovered list: locks the matching cases.
        set(lock_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_serial.cmake)
        file(WRITE ${lock_script}
            "foreach(test IN LISTS ${name}_TESTS)\n"
            "    if(test MATCHES [==[${ARG_SERIAL}]==])\n"
            "        set_tests_properties(\"\${test}\" PROPERTIES RESOURCE_LOCK fixed_ports)\n"
            "    endif()\n"
            "endforeach()\n")
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${lock_script})
    endif()
endfunction()
