# The source folders stand on floors, the lowest first. A folder uses only the folders on
# the floors beneath it: what two upper folders share moves down to a floor both stand on,
# or the lower folder owns an interface that the upper one fills. Two folders of one floor
# may use each other in one direction only, so that each pair still has a lower and an
# upper side and never has to be built or changed as one.
# The include test (tests/layering) reads the same list.
set(TESSARO_SOURCE_FLOORS
  "platform"
  "foundation"
  "layout netjob"
  "calibration drivers"
  "printsrv spoolsvc"
  "caltools"
  "app"
  "tools"
  # The benchmarks measure with the tests' synthetic calibrations.
  "bench tests"
)

# Sets `out_var` to the floor (0 the lowest) of the folder a path relative to the source
# root starts with, or to -1 when that folder stands on no floor.
function(tessaro_floor_of relative_path out_var)
  string(REGEX MATCH "^[^/]+" folder "${relative_path}")
  set(floor 0)
  foreach(members IN LISTS TESSARO_SOURCE_FLOORS)
    string(REPLACE " " ";" members "${members}")
    if(folder IN_LIST members)
      set(${out_var} ${floor} PARENT_SCOPE)
      return()
    endif()
    math(EXPR floor "${floor} + 1")
  endforeach()
  set(${out_var} -1 PARENT_SCOPE)
endfunction()

function(_tessaro_targets_below directory out_var)
  get_property(targets DIRECTORY "${directory}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirectories DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    _tessaro_targets_below("${subdirectory}" more)
    list(APPEND targets ${more})
  endforeach()
  set(${out_var} "${targets}" PARENT_SCOPE)
endfunction()

# The project's own targets that `target` links, directly or through its interface.
# Imported targets, plain library names and generator expressions other than LINK_ONLY
# are not the project's and are left out.
function(_tessaro_linked_targets target out_var)
  set(items "")
  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(direct ${target} LINK_LIBRARIES)
    if(direct)
      list(APPEND items ${direct})
    endif()
  endif()
  get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
  if(interface)
    list(APPEND items ${interface})
  endif()
  set(linked "")
  foreach(item IN LISTS items)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    # "::@(...)" marks a link added from another folder than the target's.
    if(item MATCHES "^::@" OR item MATCHES "\\$<" OR NOT TARGET "${item}")
      continue()
    endif()
    get_target_property(aliased ${item} ALIASED_TARGET)
    if(aliased)
      set(item ${aliased})
    endif()
    get_target_property(imported ${item} IMPORTED)
    if(NOT imported)
      list(APPEND linked ${item})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES linked)
  set(${out_var} "${linked}" PARENT_SCOPE)
endfunction()

# Fails the configuration when a target links a target of a higher floor, or when two
# folders of one floor link each other both ways; the message names each target, its
# folder and the folder it reaches. Call it after every folder has been added.
function(tessaro_check_source_floors)
  _tessaro_targets_below("${PROJECT_SOURCE_DIR}" targets)
  set(problems "")
  set(sideways "")
  foreach(target IN LISTS targets)
    get_target_property(directory ${target} SOURCE_DIR)
    file(RELATIVE_PATH path "${PROJECT_SOURCE_DIR}" "${directory}")
    string(REGEX MATCH "^[^/]+" folder "${path}")
    tessaro_floor_of("${path}" floor)
    if(floor EQUAL -1)
      continue()
    endif()
    _tessaro_linked_targets(${target} linked)
    foreach(used IN LISTS linked)
      get_target_property(used_directory ${used} SOURCE_DIR)
      file(RELATIVE_PATH used_path "${PROJECT_SOURCE_DIR}" "${used_directory}")
      string(REGEX MATCH "^[^/]+" used_folder "${used_path}")
      tessaro_floor_of("${used_path}" used_floor)
      if(used_floor GREATER floor)
        string(APPEND problems "\n  ${target} (${path}/) links ${used} of ${used_folder}/, a higher floor")
      elseif(used_floor EQUAL floor AND NOT used_folder STREQUAL folder)
        list(APPEND sideways "${folder}>${used_folder}")
        set(example_${folder}_${used_folder} "${target} (${path}/) links ${used} (${used_path}/)")
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES sideways)
  foreach(pair IN LISTS sideways)
    string(REPLACE ">" ";" pair "${pair}")
    list(GET pair 0 first)
    list(GET pair 1 second)
    # Each pair is told once, from its alphabetically first folder.
    if("${second}>${first}" IN_LIST sideways AND first STRLESS second)
      string(APPEND problems "\n  ${first}/ and ${second}/ share a floor and link each other: "
        "${example_${first}_${second}}, while ${example_${second}_${first}}")
    endif()
  endforeach()
  if(problems)
    set(order "")
    foreach(members IN LISTS TESSARO_SOURCE_FLOORS)
      string(REPLACE " " " and " members "${members}")
      list(APPEND order "${members}")
    endforeach()
    list(JOIN order "; " order)
    message(FATAL_ERROR "A library links upwards against the order of the source folders (${order}):${problems}")
  endif()
endfunction()
