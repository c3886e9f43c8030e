# qpnet: the network tool. Its library part is linked into the network
# tests; libsodium (Debian's libsodium-dev) signs and hashes.
find_library(QP_SODIUM sodium REQUIRED)
add_library(qp_net STATIC
  ${CMAKE_SOURCE_DIR}/tools/qpnet/board.cpp
  ${CMAKE_SOURCE_DIR}/tools/qpnet/crypto.cpp
  ${CMAKE_SOURCE_DIR}/tools/qpnet/export.cpp
  ${CMAKE_SOURCE_DIR}/tools/qpnet/folders.cpp
  ${CMAKE_SOURCE_DIR}/tools/qpnet/import.cpp
  ${CMAKE_SOURCE_DIR}/tools/qpnet/listing.cpp)
target_link_libraries(qp_net PUBLIC qp_shared ${QP_SODIUM})
add_executable(qpnet ${CMAKE_SOURCE_DIR}/tools/qpnet/main.cpp)
target_link_libraries(qpnet PRIVATE qp_net)

function(qp_net_test_links)
  foreach(t qp_tests_net qp_tests_check)
    if(TARGET ${t})
      target_link_libraries(${t} PRIVATE qp_net)
      add_dependencies(${t} qpnet qpdemo)
    endif()
  endforeach()
  if(TARGET qp_tests_net)
    target_link_libraries(qp_tests_net PRIVATE qp_check)
  endif()
endfunction()
cmake_language(DEFER CALL qp_net_test_links)
