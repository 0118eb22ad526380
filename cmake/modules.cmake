# The player's libraries, one per layer or part of a layer, lowest first. Each names exactly the
# libraries it calls, so a call the wrong way does not link (ARCHITECTURE.md gives the layers;
# scripts/check-layers checks the includes against the same order).
#
# qx_library(<name> [DIRS <folders under src/>...] [STANDINS <stand-ins>...] [USES <libraries>...])
#   Every .cpp of the folders (not of their sub-folders) is compiled into the static library
#   <name>. A new file in a listed folder needs no edit here; a new folder does. Each stand-in
#   name adds src/standin/<name>.cpp (declared by src/standin/<name>.h).
#
# Stand-ins: a subsystem that is not built yet is a library all the same, made of the least of
# it that the others call, under the names the real one will use: src/standin/<name>.{h,cpp},
# compiled into the library of the subsystem it stands for. They are plain definitions, so a
# stand-in linked beside its real definition is a duplicate definition, which the test
# symbols.defined_once (scripts/check-symbols) names. Whoever builds a subsystem deletes its stand-in files and
# changes one line here, e.g.
#     qx_library(qx_physics STANDINS physics physics_debug)
#   becomes
#     qx_library(qx_physics DIRS physics USES qx_graphics qx_script qx_base)
# then includes the real headers where standin/physics.h was included. A stand-in for a part of a
# layer that exists (graphics, world, library) leaves that layer's STANDINS list the same way.
function(qx_library name)
  cmake_parse_arguments(QL "" "" "DIRS;STANDINS;USES" ${ARGN})
  set(srcs "")
  foreach(dir ${QL_DIRS})
    file(GLOB dir_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${dir}/*.cpp)
    list(APPEND srcs ${dir_srcs})
  endforeach()
  foreach(standin ${QL_STANDINS})
    list(APPEND srcs ${CMAKE_SOURCE_DIR}/src/standin/${standin}.cpp)
  endforeach()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${QL_USES} PRIVATE qx_warnings)
  set_property(GLOBAL APPEND PROPERTY QX_LIBRARIES ${name})
endfunction()

# base: no game knowledge, no platform layer.
qx_library(qx_base DIRS base USES Threads::Threads ZLIB::ZLIB PkgConfig::LIBZIP)

# os: our layers in place of the platform interfaces, each with its back ends.
qx_library(qx_os_window DIRS os/window os/window/sdl2 os/window/dummy USES qx_base PkgConfig::SDL2 X11::X11)
qx_library(qx_os_dialog DIRS os/dialog os/dialog/sdl2 os/dialog/dummy USES qx_base PkgConfig::SDL2)
qx_library(qx_os_pad DIRS os/pad os/pad/sdl2 os/pad/dummy USES qx_base PkgConfig::SDL2)
qx_library(qx_os_gpu DIRS os/gpu os/gpu/gl os/gpu/recording
  USES qx_base qx_os_window OpenGL::GL qx_shader_compiler_deps)
# glslang is built without run-time type information, which the sanitizer's check of virtual
# calls would need.
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/os/gpu/shader_compiler_front.cpp
  PROPERTIES COMPILE_OPTIONS -fno-sanitize=vptr)
qx_library(qx_os_http DIRS os/http os/http/curl os/http/dummy USES qx_base CURL::libcurl)
qx_library(qx_os_debugform DIRS os/debugform os/debugform/sdl2 os/debugform/dummy
  USES qx_base qx_os_window PkgConfig::SDL2 Freetype::Freetype)
qx_library(qx_os_socket DIRS os/socket os/socket/posix os/socket/dummy USES qx_base)
qx_library(qx_os_media DIRS os/media os/media/openal os/media/linux os/media/dummy
  USES qx_base PkgConfig::OPENAL PkgConfig::MPG123)
# Shared libraries a game brings (the system's loader and libffi), and other programs.
qx_library(qx_os_dynlib DIRS os/dynlib os/dynlib/ffi os/dynlib/dummy USES qx_base PkgConfig::FFI ${CMAKE_DL_LIBS})
# Our description of the store client library, and loading it.
qx_library(qx_os_steam DIRS os/steam USES qx_base qx_os_dynlib)
qx_library(qx_os_process DIRS os/process os/process/posix os/process/dummy USES qx_base qx_os_window)
# FluidSynth's compile flags (glib, _XOPEN_SOURCE) stay inside the media layer.
target_link_libraries(qx_os_media PRIVATE PkgConfig::FLUIDSYNTH)

# script: values, code, compiler, VM, interpreter, variables, data structures, buffers.
qx_library(qx_script
  DIRS script script/compiler script/vm script/interpreter script/variables script/ds script/buffer
  USES qx_base qx_os_window qx_os_dialog)

# graphics: the device, textures, sprites, backgrounds, primitives, fonts and text, embedded
# images, the profiler and the debug overlay, surfaces, shaders, script vertex formats and buffers.
qx_library(qx_graphics DIRS graphics
  USES qx_script qx_os_gpu qx_os_window qx_os_dialog qx_base PNG::PNG JPEG::JPEG GIF::GIF Freetype::Freetype
       PkgConfig::FONTCONFIG)

# audio and net, beside graphics: they may use script, os and base. audio: the audio layer, the
# older sound layer, CD audio and their built-ins; net: the asynchronous request list and its HTTP
# transfers, sockets, servers and framing, the network and multiplayer built-ins, the remote
# debugger and the debug form.
qx_library(qx_audio DIRS audio
  USES qx_script qx_os_media qx_base PkgConfig::OPENAL PkgConfig::ALUT vorbisidec PkgConfig::OGG)
qx_library(qx_net DIRS net
  USES qx_script qx_os_http qx_os_socket qx_os_debugform qx_os_dialog qx_os_window qx_base)

# particles, physics and the input state, above graphics: they may also use graphics. Particles:
# types and systems, their step and drawing, the ready-made effects. Physics: the room's world
# over Box2D, its bodies, contacts and joints.
qx_library(qx_particles DIRS particles USES qx_graphics qx_script qx_base)
qx_library(qx_physics DIRS physics USES qx_graphics qx_script qx_base box2d::box2d)
qx_library(qx_input DIRS input USES qx_graphics qx_script qx_os_pad qx_os_window qx_base)

# world: objects, instances, rooms, events, the run loop and step, motion, paths, collisions and
# motion planning, time lines, saved games, the highscore table.
qx_library(qx_world DIRS world
  USES qx_graphics qx_audio qx_net qx_particles qx_physics qx_input qx_script qx_os_window qx_os_dialog
       qx_base)

# extension: extension packages, external library calls, the platform services and system
# queries and the store client's services, beside library.
qx_library(qx_extension DIRS extension
  USES qx_world qx_graphics qx_net qx_input qx_script qx_os_steam qx_os_dynlib qx_os_process qx_base)

# library: the general built-in families (files, ini, JSON and HTTP requests among them).
qx_library(qx_library DIRS library
  USES qx_world qx_net qx_extension qx_input qx_particles qx_audio qx_graphics qx_script qx_os_process qx_os_dialog
       qx_os_window qx_base PkgConfig::JSONC)

# app: start-up, command line, options, the loader's passes, the list of built-in families, the
# hooks of the lower layers.
qx_library(qx_app DIRS app
  USES qx_library qx_extension qx_world qx_input qx_physics qx_particles qx_net qx_audio qx_graphics qx_script
       qx_os_window qx_os_dialog qx_base)

# qx_engine: the whole player, for the player itself, the tools and every test executable.
add_library(qx_engine INTERFACE)
target_link_libraries(qx_engine INTERFACE qx_app)

add_executable(player ${CMAKE_SOURCE_DIR}/src/main.cpp)
target_link_libraries(player PRIVATE qx_engine qx_warnings)
