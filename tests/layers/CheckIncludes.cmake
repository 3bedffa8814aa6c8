# Checks that no #include runs against the floor order of the sources:
#   text < sample < engine < command < analysis < (app | cli | python)
# A file includes from its own floor or a lower one; app/, cli/ and python/
# include nothing of each other, but for one door: ostrevy-fit writes the fit
# report with the window's own report code (app/Report.h), drawn by Qt without
# a display. Inside engine/, a helper or an estimator family with a header of
# its own (LogMFast, NearTies, Literal, FixedTSP, SupportSearch, ...) takes the
# standardised sample as a view and never includes the engine's header.
# Run as: cmake -DSOURCE_DIR=<repository> -P CheckIncludes.cmake

set(floors text sample engine command analysis app cli python)
set(rank_text 0)
set(rank_sample 1)
set(rank_engine 2)
set(rank_command 3)
set(rank_analysis 4)
set(rank_app 5)
set(rank_cli 5)
set(rank_python 5)

set(violations "")
foreach(floor IN LISTS floors)
  file(GLOB sources ${SOURCE_DIR}/${floor}/*.h ${SOURCE_DIR}/${floor}/*.cpp)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z]+/")
    get_filename_component(name ${source} NAME_WE)
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([a-z]+)/([^\"]*)\".*" "\\1;\\2" target "${line}")
      list(GET target 0 to)
      list(GET target 1 header)
      if(NOT DEFINED rank_${to})
        continue()
      endif()
      if(floor STREQUAL "cli" AND to STREQUAL "app" AND header STREQUAL "Report.h")
        continue()
      endif()
      if(rank_${to} GREATER rank_${floor} OR (rank_${to} EQUAL 5 AND NOT to STREQUAL floor))
        list(APPEND violations "${floor}/${name}: includes ${to}/${header}")
      endif()
      if(floor STREQUAL "engine" AND to STREQUAL "engine"
         AND (header STREQUAL "Engine.h" OR header STREQUAL "GlobUnit.h")
         AND NOT name STREQUAL "Engine" AND NOT name STREQUAL "GlobUnit"
         AND EXISTS ${SOURCE_DIR}/engine/${name}.h)
        list(APPEND violations "engine/${name}: a helper includes engine/${header}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "Includes against the floor order:\n  ${text}")
endif()
message(STATUS "Includes follow the floor order")
