# qrx-core: the file layer and library operations are linked directly (qrx_core); the classes
# are always reached through the real module, loaded by the stand-in.
set(TEST_LIBS qrx_core)
# qrx-ui: the tests that drive the real QRX module through the stand-in shell (qrx_module builds
# the module and glyphbox first and tells the tests where they are).
list(APPEND TEST_LIBS qrx_module tessaly_platform tessaly_shell_testing tessaly_library)
