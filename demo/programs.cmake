# qpdemo: adds sample members to an installation's date book (make demo).
add_executable(qpdemo ${CMAKE_SOURCE_DIR}/demo/add_members.cpp)
target_link_libraries(qpdemo PRIVATE qp_door)
