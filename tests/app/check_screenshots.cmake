# Runs the controller with --screenshot and checks that every picture exists.
# Each run writes into a folder of its own, so that two runs of the suite in
# one build folder do not take each other's pictures.
set(base /tmp)
if(DEFINED ENV{TMPDIR} AND NOT "$ENV{TMPDIR}" STREQUAL "")
  set(base "$ENV{TMPDIR}")
endif()
execute_process(COMMAND mktemp -d "${base}/matrix-shots-${MODE}-XXXXXX"
                OUTPUT_VARIABLE OUT OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "cannot make a folder in ${base}")
endif()
set(ENV{XDG_CONFIG_HOME} "${OUT}/config")

macro(fail why)
  file(REMOVE_RECURSE "${OUT}")
  message(FATAL_ERROR "${why}")
endmacro()

if(MODE STREQUAL "offscreen")
  set(ENV{QT_QPA_PLATFORM} offscreen)
else()
  unset(ENV{QT_QPA_PLATFORM})
  unset(ENV{DISPLAY})
  unset(ENV{WAYLAND_DISPLAY})
endif()
execute_process(COMMAND "${PROGRAM}" --screenshot "${OUT}/shots" RESULT_VARIABLE result
                ERROR_VARIABLE errors TIMEOUT 60)
if(NOT result EQUAL 0)
  fail("--screenshot exited with ${result}: ${errors}")
endif()
# What the headless platform cannot do is no news to the user.
if(errors MATCHES "does not support")
  fail("--screenshot printed what the platform cannot do: ${errors}")
endif()
foreach(name page-general page-edid page-matrix page-upgrade popup-message popup-wait
             popup-configuring dialog-configuration dialog-port-names dialog-scenes menu-matrix about)
  if(NOT EXISTS "${OUT}/shots/${name}.png")
    fail("missing ${name}.png")
  endif()
  file(SIZE "${OUT}/shots/${name}.png" size)
  if(size LESS 100)
    fail("${name}.png is empty")
  endif()
endforeach()
file(REMOVE_RECURSE "${OUT}")
