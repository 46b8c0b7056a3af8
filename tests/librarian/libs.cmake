set(TEST_LIBS tessaly_librarian)
