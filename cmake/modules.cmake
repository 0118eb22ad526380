# Every folder under src/ (other than src/ itself) that holds .cpp files becomes one static
# library, qx_<folder with / as _>. Adding a file or a folder needs no edit here: the glob is
# re-checked at build time. All libraries are linked as one group (subsystems call each other).
file(GLOB_RECURSE QX_ALL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp)
list(REMOVE_ITEM QX_ALL_SOURCES ${CMAKE_SOURCE_DIR}/src/main.cpp)

set(QX_MODULE_DIRS "")
foreach(src ${QX_ALL_SOURCES})
  get_filename_component(dir ${src} DIRECTORY)
  list(APPEND QX_MODULE_DIRS ${dir})
endforeach()
list(REMOVE_DUPLICATES QX_MODULE_DIRS)
list(SORT QX_MODULE_DIRS)

set(QX_MODULES "")
foreach(dir ${QX_MODULE_DIRS})
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/src ${dir})
  string(REPLACE "/" "_" name "qx_${rel}")
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC qx_deps PRIVATE qx_warnings)
  list(APPEND QX_MODULES ${name})
endforeach()

# qx_engine: the whole engine, for the player and for every test executable.
add_library(qx_engine INTERFACE)
string(REPLACE ";" "," QX_MODULE_LIST "${QX_MODULES}")
target_link_libraries(qx_engine INTERFACE "$<LINK_GROUP:RESCAN,${QX_MODULE_LIST}>" qx_deps)
target_include_directories(qx_engine INTERFACE ${CMAKE_SOURCE_DIR}/src)

add_executable(player ${CMAKE_SOURCE_DIR}/src/main.cpp)
target_link_libraries(player PRIVATE qx_engine qx_warnings)
