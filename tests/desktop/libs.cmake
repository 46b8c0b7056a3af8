set(TEST_LIBS tessaly_desktop qrxdesk_programs)
