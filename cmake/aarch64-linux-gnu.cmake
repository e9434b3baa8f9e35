# Cross build for 64-bit ARM with Debian's cross toolchain and the arm64 libraries of a
# multiarch system (dpkg --add-architecture arm64; tools/deps.sh lists the packages).
# Test programs run under qemu-user; Qt's code generators (moc, rcc) are the host's, as
# Debian's arm64 Qt packages point to them.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(LUMESCA_CROSS_TRIPLET aarch64-linux-gnu)

set(CMAKE_C_COMPILER ${LUMESCA_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${LUMESCA_CROSS_TRIPLET}-g++)
# Multiarch puts the target's libraries and CMake packages beside the host's, in
# /usr/lib/aarch64-linux-gnu: that folder is searched, the host's is not.
set(CMAKE_LIBRARY_ARCHITECTURE ${LUMESCA_CROSS_TRIPLET})
# The arm64 .pc files, and none of the host's.
set(PKG_CONFIG_EXECUTABLE ${LUMESCA_CROSS_TRIPLET}-pkg-config CACHE FILEPATH "pkg-config for the target")

# qemu finds the arm64 loader and libraries where multiarch installed them.
find_program(LUMESCA_QEMU qemu-${CMAKE_SYSTEM_PROCESSOR} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${LUMESCA_QEMU})
