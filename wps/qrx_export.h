// Marks the module's exported names. Everything else in the module is hidden (the sources are
// compiled with hidden visibility and the link keeps only the names of qrx.map).
#pragma once

#define QRX_EXPORT __attribute__((visibility("default")))
