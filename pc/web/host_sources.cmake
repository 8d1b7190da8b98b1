# The shared host pieces the browser platform builds on.
set(DESKVR_HOST_PORTABLE)
foreach(f glove_input glove_sim line_reader script serial_box serial_serbox settings stereo text_screen)
  list(APPEND DESKVR_HOST_PORTABLE ${DESKVR_ROOT}/pc/host/${f}.cpp)
endforeach()
