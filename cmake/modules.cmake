# The player's libraries, one per layer or part of a layer, lowest first. Each names exactly the
# libraries it calls, so a call the wrong way does not link (ARCHITECTURE.md gives the layers;
# scripts/check-layers checks the includes against the same order).
#
# qx_library(<name> DIRS <folders under src/>... [USES <libraries>...])
#   Every .cpp of the folders (not of their sub-folders) is compiled into the static library
#   <name>. A new file in a listed folder needs no edit here; a new folder does.
function(qx_library name)
  cmake_parse_arguments(QL "" "" "DIRS;USES" ${ARGN})
  set(srcs "")
  foreach(dir ${QL_DIRS})
    file(GLOB dir_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${dir}/*.cpp)
    list(APPEND srcs ${dir_srcs})
  endforeach()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${QL_USES} PRIVATE qx_warnings)
endfunction()

# base: no game knowledge, no platform layer.
qx_library(qx_base DIRS base USES Threads::Threads ZLIB::ZLIB)

# os: our layers in place of the platform interfaces, each with its back ends.
qx_library(qx_os_window DIRS os/window os/window/sdl2 os/window/dummy USES qx_base PkgConfig::SDL2)
qx_library(qx_os_dialog DIRS os/dialog os/dialog/sdl2 os/dialog/dummy USES qx_base PkgConfig::SDL2)
qx_library(qx_os_gpu DIRS os/gpu/gl os/gpu/recording USES qx_base qx_os_window OpenGL::GL)
qx_library(qx_os_http DIRS os/http os/http/curl os/http/dummy USES qx_base CURL::libcurl)

# script: values, code, compiler, VM, interpreter, variables, data structures, buffers.
qx_library(qx_script
  DIRS script script/compiler script/vm script/interpreter script/variables script/ds script/buffer
  USES qx_base qx_os_window qx_os_dialog)

# graphics: the device, textures, sprites, backgrounds, primitives.
qx_library(qx_graphics DIRS graphics
  USES qx_script qx_os_gpu qx_os_window qx_os_dialog PNG::PNG JPEG::JPEG GIF::GIF)

# net: the request list and its HTTP transfers.
qx_library(qx_net DIRS net USES qx_script qx_os_http qx_base)

# Subsystems not built yet: the least of each, under the names the real ones will use.
qx_library(qx_standin DIRS standin USES qx_script)

# world: objects, instances, rooms, events, the run loop and step.
qx_library(qx_world DIRS world USES qx_graphics qx_net qx_standin)

# library: the general built-in families.
qx_library(qx_library DIRS library USES qx_world qx_net PkgConfig::JSONC)

# app: start-up, command line, options, the loader's passes, the list of built-in families.
qx_library(qx_app DIRS app USES qx_library qx_world qx_graphics qx_script qx_standin)

# Calls that still go the wrong way while the layering is finished; each goes with its fix.
target_link_libraries(qx_script PUBLIC qx_world qx_graphics qx_library)
target_link_libraries(qx_graphics PUBLIC qx_world)
target_link_libraries(qx_os_window PUBLIC qx_graphics)
target_link_libraries(qx_standin PUBLIC qx_world)
set_target_properties(qx_script qx_graphics qx_os_window qx_standin qx_world PROPERTIES LINK_INTERFACE_MULTIPLICITY 4)

# qx_engine: the whole player, for the player itself, the tools and every test executable.
add_library(qx_engine INTERFACE)
target_link_libraries(qx_engine INTERFACE qx_app)

add_executable(player ${CMAKE_SOURCE_DIR}/src/main.cpp)
target_link_libraries(player PRIVATE qx_engine qx_warnings)
