# Cross-builds the Windows programs with Debian's MinGW-w64 (the posix thread
# model: GoogleTest needs std::mutex). Tests and programs run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(T310_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${T310_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${T310_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${T310_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${T310_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One .exe with nothing beside it: the C and C++ runtimes and winpthreads
# linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
