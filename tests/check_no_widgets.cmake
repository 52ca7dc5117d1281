# matrixctl and the service run in scripts and on servers: neither may load
# Qt Gui or Qt Widgets, nor what they pull in.
execute_process(COMMAND ldd ${PROGRAM} OUTPUT_VARIABLE libraries RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "ldd ${PROGRAM} failed")
endif()
foreach(library Qt6Gui Qt6Widgets Qt6DBus libX11 libxcb)
  if(libraries MATCHES "${library}")
    message(FATAL_ERROR "${PROGRAM} loads ${library}:\n${libraries}")
  endif()
endforeach()
