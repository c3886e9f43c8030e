# Cross build for 32-bit ARM with hardware floating point (armhf: Raspberry
# Pi OS 32-bit, Debian armhf) with Debian's cross compiler and the target's
# multiarch libraries:
#   cmake -S . -B build-armhf -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-armhf.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_STRIP arm-linux-gnueabihf-strip)
# GCC notes that GCC 7.1 changed how some arguments are passed on 32-bit
# ARM; every part is built by one compiler, so the note says nothing here.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
# Libraries and CMake packages from /usr/lib/arm-linux-gnueabihf only.
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)
# Test discovery and ctest run the programs under qemu with the target's
# own loader and libraries from / (libc6:armhf, libstdc++6:armhf).
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L /)
