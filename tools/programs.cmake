# qpcheck: the date-book checker. Its library part is also linked into the
# tests that check a date book after a session.
add_library(qp_check STATIC ${CMAKE_SOURCE_DIR}/tools/qpcheck/check.cpp
  ${CMAKE_SOURCE_DIR}/tools/qpcheck/check_stores.cpp)
target_link_libraries(qp_check PUBLIC qp_shared)
add_executable(qpcheck ${CMAKE_SOURCE_DIR}/tools/qpcheck/main.cpp)
target_link_libraries(qpcheck PRIVATE qp_check)

include(${CMAKE_SOURCE_DIR}/tools/qpnet/qpnet.cmake)
