set(TEST_LIBS tessaly_desktop)
