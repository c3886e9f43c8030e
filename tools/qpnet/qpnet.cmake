# qpnet: the network tool. Its library part is linked into the network
# tests; libsodium (Debian's libsodium-dev) signs and hashes.
find_library(QP_SODIUM sodium)
find_path(QP_SODIUM_H sodium.h)
if(NOT QP_SODIUM OR NOT QP_SODIUM_H)
  message(FATAL_ERROR "libsodium not found (Debian: apt-get install libsodium-dev)")
endif()
add_library(qp_net STATIC
  ${CMAKE_SOURCE_DIR}/tools/qpnet/board.cpp
  ${CMAKE_SOURCE_DIR}/tools/qpnet/crypto.cpp
  ${CMAKE_SOURCE_DIR}/tools/qpnet/export.cpp
  ${CMAKE_SOURCE_DIR}/tools/qpnet/folders.cpp
  ${CMAKE_SOURCE_DIR}/tools/qpnet/held.cpp
  ${CMAKE_SOURCE_DIR}/tools/qpnet/import.cpp
  ${CMAKE_SOURCE_DIR}/tools/qpnet/listing.cpp
  ${CMAKE_SOURCE_DIR}/tools/qpnet/queue.cpp)
target_link_libraries(qp_net PUBLIC qp_shared ${QP_SODIUM})
add_executable(qpnet ${CMAKE_SOURCE_DIR}/tools/qpnet/main.cpp)
target_link_libraries(qpnet PRIVATE qp_net)
