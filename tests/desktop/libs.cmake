set(TEST_LIBS tessaly_desktop)
if(TARGET qrxdesk_programs)
  list(APPEND TEST_LIBS qrxdesk_programs)
endif()
