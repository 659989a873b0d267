# Shared compile settings for every Zov target.
function(zov_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  # Nothing here reads errno after a math call: without it a square root is one instruction
  # instead of a range check around it (results are the same IEEE values).
  target_compile_options(${target} PRIVATE -fno-math-errno)
  # GCC 12 at -O2/-O3 reports -Wrestrict inside std::string's operator+ (a known false positive
  # of that compiler's string inlining); it stays a warning there instead of failing the build.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-error=restrict)
  endif()
endfunction()

# zov_library(<name> DEPS <targets...>): a static library from every .cpp in the
# calling folder; the repository root is the include root ("engine/math/Vec3.h").
function(zov_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  zov_warnings(${name})
  set_property(GLOBAL APPEND PROPERTY ZOV_LIBRARIES ${name})
endfunction()

# zov_test(<name> SOURCES ... DEPS ...): one GoogleTest executable registered with CTest.
function(zov_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  # Shared test helpers (tests/support) are included from the tree's root, with or without DEPS.
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  zov_warnings(${name})
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "ZOV_CONTENT_DIR=${PROJECT_SOURCE_DIR}/content")
endfunction()

# zov_bench(<name> SOURCES ... DEPS ...): one Google Benchmark executable, named bench_<name>.
function(zov_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(bench_${name} ${ARG_SOURCES})
  target_link_libraries(bench_${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  zov_warnings(bench_${name})
  set_property(GLOBAL APPEND PROPERTY ZOV_BENCHMARKS bench_${name})
endfunction()
