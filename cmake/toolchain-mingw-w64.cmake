# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (the posix thread flavour, which std::thread needs).
# Libraries and packages are looked up only in the MinGW sysroot and in CMAKE_PREFIX_PATH (the prefix that
# scripts/windows-build.sh fills); programs that run during the build are the host's.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(BADGORA_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${BADGORA_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BADGORA_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${BADGORA_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${BADGORA_MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${BADGORA_MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "")

# A path that already lies under a root is not re-rooted, so the prefix is searched as it is.
set(CMAKE_FIND_ROOT_PATH /usr/${BADGORA_MINGW_TRIPLET} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config must see the Windows libraries' .pc files, never the host's.
if(CMAKE_PREFIX_PATH)
  set(_badgora_pc "")
  foreach(_p IN LISTS CMAKE_PREFIX_PATH)
    list(APPEND _badgora_pc "${_p}/lib/pkgconfig" "${_p}/share/pkgconfig")
  endforeach()
  list(JOIN _badgora_pc ":" _badgora_pc)
  set(ENV{PKG_CONFIG_LIBDIR} "${_badgora_pc}")
  set(ENV{PKG_CONFIG_PATH} "")
endif()
