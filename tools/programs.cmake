# qpcheck: the date-book checker. Its library part is also linked into the
# tests that check a date book after a session.
add_library(qp_check STATIC ${CMAKE_SOURCE_DIR}/tools/qpcheck/check.cpp
  ${CMAKE_SOURCE_DIR}/tools/qpcheck/check_stores.cpp)
target_link_libraries(qp_check PUBLIC qp_shared)
add_executable(qpcheck ${CMAKE_SOURCE_DIR}/tools/qpcheck/main.cpp)
target_link_libraries(qpcheck PRIVATE qp_check)

# The test programs are defined after this file is read.
function(qp_check_test_links)
  foreach(t qp_tests_check qp_tests_faults qp_tests_soak qp_tests_programs)
    if(TARGET ${t})
      target_link_libraries(${t} PRIVATE qp_check)
      add_dependencies(${t} qpcheck)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER CALL qp_check_test_links)
include(${CMAKE_SOURCE_DIR}/tools/qpnet/qpnet.cmake)
