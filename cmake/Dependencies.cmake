# Every outside library the program links, found once here so folders only name targets.
find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Widgets Network Multimedia PrintSupport WebEngineWidgets Svg Test)
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(OpenSSL REQUIRED)
set(BLA_VENDOR OpenBLAS)
find_package(BLAS REQUIRED)
find_package(Eigen3 REQUIRED NO_MODULE)

pkg_check_modules(KISSFFT REQUIRED IMPORTED_TARGET kissfft-float)
pkg_check_modules(FLAC REQUIRED IMPORTED_TARGET flac)
pkg_check_modules(VORBIS REQUIRED IMPORTED_TARGET vorbis vorbisfile vorbisenc ogg)
pkg_check_modules(OPUSFILE REQUIRED IMPORTED_TARGET opusfile opus)
pkg_check_modules(WAVPACK REQUIRED IMPORTED_TARGET wavpack)
pkg_check_modules(MPG123 REQUIRED IMPORTED_TARGET libmpg123)
# The platform decoder's helper only: the library under Qt's decoder.
pkg_check_modules(GSTREAMER REQUIRED IMPORTED_TARGET gstreamer-1.0)

# libmpcdec ships no pkg-config file.
find_path(MPCDEC_INCLUDE_DIR mpc/mpcdec.h REQUIRED)
find_library(MPCDEC_LIBRARY mpcdec REQUIRED)
add_library(px_mpcdec INTERFACE)
target_include_directories(px_mpcdec SYSTEM INTERFACE ${MPCDEC_INCLUDE_DIR})
target_link_libraries(px_mpcdec INTERFACE ${MPCDEC_LIBRARY})

find_package(GTest REQUIRED)
