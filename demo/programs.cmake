# qpdemo: adds sample members to an installation's date book (make demo).
add_executable(qpdemo ${CMAKE_SOURCE_DIR}/demo/add_members.cpp)
target_link_libraries(qpdemo PRIVATE qp_door)

# The demo tests run qpdemo; the test targets are defined after this file
# is read, so the dependency is added at the end of the configuration.
function(qp_demo_test_dependency)
  foreach(t qp_tests_demo qp_tests_programs)
    if(TARGET ${t})
      add_dependencies(${t} qpdemo)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER CALL qp_demo_test_dependency)
