set(TEST_LIBS tessaly_platform tessaly_library)
