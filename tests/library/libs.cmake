set(TEST_LIBS tessaly_library)
