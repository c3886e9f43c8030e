# The test programs, the script tests and the benches; included by the top
# CMakeLists.txt only where GoogleTest is installed.
include(GoogleTest)

file(GLOB QP_SUPPORT_SRC CONFIGURE_DEPENDS tests/support/*.cpp)
add_library(qp_test_support STATIC ${QP_SUPPORT_SRC})
target_link_libraries(qp_test_support PUBLIC qp_door qp_setup GTest::gtest)

# One test program per subsystem folder, so a folder that does not build yet
# does not hold back the others.
file(GLOB QP_TEST_DIRS LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*)
foreach(dir ${QP_TEST_DIRS})
  get_filename_component(name ${dir} NAME)
  if(IS_DIRECTORY ${dir} AND NOT name STREQUAL "support" AND NOT name STREQUAL "fixtures")
    file(GLOB tsrc CONFIGURE_DEPENDS ${dir}/*_test.cpp)
    if(tsrc)
      add_executable(qp_tests_${name} ${tsrc})
      target_link_libraries(qp_tests_${name} PRIVATE qp_test_support GTest::gtest_main)
      target_compile_definitions(qp_tests_${name} PRIVATE
        QP_BUILD_DIR="${CMAKE_BINARY_DIR}" QP_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
      add_dependencies(qp_tests_${name} qpdoor qpsetup)
      gtest_discover_tests(qp_tests_${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
    endif()
  endif()
endforeach()

# Test programs that link a tool's library part (qp_check, qp_net) or run a
# tool's program, so that make test builds the tool first.
target_link_libraries(qp_tests_check PRIVATE qp_check qp_net)
add_dependencies(qp_tests_check qpcheck qpnet qpdemo)
target_link_libraries(qp_tests_faults PRIVATE qp_check)
add_dependencies(qp_tests_faults qpcheck)
target_link_libraries(qp_tests_soak PRIVATE qp_check)
add_dependencies(qp_tests_soak qpcheck)
target_link_libraries(qp_tests_programs PRIVATE qp_check)
add_dependencies(qp_tests_programs qpcheck qpdemo)
target_link_libraries(qp_tests_net PRIVATE qp_net qp_check)
add_dependencies(qp_tests_net qpnet qpdemo)
add_dependencies(qp_tests_demo qpdemo)
# These run the qpcheck program on the book they leave.
add_dependencies(qp_tests_datebook qpcheck)
add_dependencies(qp_tests_e2e qpcheck)
add_dependencies(qp_tests_guards qpcheck)

# The manual pages render without a warning; the Debian package builds,
# holds what it should, and its programs run unpacked.
add_test(NAME ManualPages COMMAND sh ${CMAKE_SOURCE_DIR}/tests/man/render.sh ${CMAKE_SOURCE_DIR})
add_test(NAME DebianPackage
         COMMAND sh ${CMAKE_SOURCE_DIR}/tests/deb/package.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
set_tests_properties(DebianPackage PROPERTIES TIMEOUT 120)

# No source includes a header of a layer above its own; the check itself
# catches each kind of wrong include.
add_test(NAME Layers COMMAND sh ${CMAKE_SOURCE_DIR}/tests/layers/check.sh ${CMAKE_SOURCE_DIR})
add_test(NAME LayersCheckCatches COMMAND sh ${CMAKE_SOURCE_DIR}/tests/layers/self_test.sh ${CMAKE_SOURCE_DIR}/tests/layers)

file(GLOB QP_BENCH_SRC CONFIGURE_DEPENDS bench/*_bench.cpp)
foreach(src ${QP_BENCH_SRC})
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} EXCLUDE_FROM_ALL ${src})
  target_link_libraries(${name} PRIVATE qp_test_support)
  target_compile_definitions(${name} PRIVATE
    QP_BUILD_DIR="${CMAKE_BINARY_DIR}" QP_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  list(APPEND QP_BENCHES ${name})
endforeach()
if(QP_BENCHES)
  add_custom_target(benches DEPENDS ${QP_BENCHES})
endif()
