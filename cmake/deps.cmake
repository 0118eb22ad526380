# Every external library: each player library names the ones it uses (cmake/modules.cmake);
# qx_deps gathers them all for the tests, which may call any of them directly.
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(GIF REQUIRED)
find_package(Freetype REQUIRED)
find_package(CURL REQUIRED)
find_package(box2d REQUIRED)
find_package(OpenGL REQUIRED COMPONENTS OpenGL)
find_package(X11 REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(FFI REQUIRED IMPORTED_TARGET libffi)
pkg_check_modules(JSONC REQUIRED IMPORTED_TARGET json-c)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(ALUT REQUIRED IMPORTED_TARGET freealut)
pkg_check_modules(OGG REQUIRED IMPORTED_TARGET ogg)
pkg_check_modules(MPG123 REQUIRED IMPORTED_TARGET libmpg123)
pkg_check_modules(FLUIDSYNTH REQUIRED IMPORTED_TARGET fluidsynth)
# The shader compiler: glslang's HLSL front end and SPIRV-Cross's GLSL output.
# glslang's package file names a validator program that Debian ships apart, so its static
# libraries are named here directly, in link order.
pkg_check_modules(SPIRVCROSS REQUIRED IMPORTED_TARGET spirv-cross-c-shared)
set(QX_GLSLANG_LIBS SPIRV glslang-default-resource-limits glslang MachineIndependent GenericCodeGen
  MachineIndependent OGLCompiler OSDependent SPIRV-Tools-opt SPIRV-Tools)
foreach(lib ${QX_GLSLANG_LIBS})
  find_library(QX_LIB_${lib} NAMES ${lib} REQUIRED)
endforeach()
add_library(qx_shader_compiler_deps INTERFACE)
foreach(lib ${QX_GLSLANG_LIBS})
  target_link_libraries(qx_shader_compiler_deps INTERFACE ${QX_LIB_${lib}})
endforeach()
target_link_libraries(qx_shader_compiler_deps INTERFACE PkgConfig::SPIRVCROSS Threads::Threads)
target_compile_definitions(qx_shader_compiler_deps INTERFACE ENABLE_HLSL=1)

add_library(qx_deps INTERFACE)
target_link_libraries(qx_deps INTERFACE
  Threads::Threads ZLIB::ZLIB PNG::PNG JPEG::JPEG GIF::GIF Freetype::Freetype CURL::libcurl
  OpenGL::GL X11::X11 PkgConfig::SDL2 PkgConfig::FONTCONFIG PkgConfig::FFI PkgConfig::JSONC PkgConfig::LIBZIP
  PkgConfig::OPENAL PkgConfig::ALUT PkgConfig::OGG PkgConfig::MPG123 PkgConfig::FLUIDSYNTH
  vorbisidec qx_shader_compiler_deps ${CMAKE_DL_LIBS})

# Warnings as errors for our own code only.
add_library(qx_warnings INTERFACE)
target_compile_options(qx_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter -Werror)
