// FileStream: the class library's small binary file layer over the Control Program's file calls.
//
// Reads go through a 2048-byte read-ahead; writes go straight to the file at the file's own
// position. Because the read-ahead runs in front of the logical position, a caller that has read
// from a stream seeks before it writes to it. Every file is opened deny-none (other openers may
// read and write it at the same time), with the sequential-access hint, normal attributes and no
// extended attributes. Bytes pass unchanged: there is no newline translation.
//
// Modes (a "b" that follows is accepted and changes nothing):
//   "r"   read only;       a missing file fails
//   "r+"  read and write;  a missing file fails
//   "w"   write only;      a missing file is created, an existing one emptied
//
// Every operation accepts a null stream and then does nothing and answers 0 (null for
// streamSeek, -1 for streamGetByte).
#pragma once

#include "platform/os2def.h"

#include <cstddef>

namespace qrx {

inline constexpr std::size_t kReadAheadSize = 2048;

struct FileStream {
  HFILE file = NULLHANDLE;
  unsigned char buffer[kReadAheadSize];
  std::size_t buffered = 0;  // bytes of the buffer not handed out yet
  std::size_t readPos = 0;   // the next byte of the buffer to hand out
  bool endOfFile = false;    // a refill got no bytes; reads deliver nothing from then on
};

// Null when the path or mode is null, the mode is not one of the above, or the file cannot be
// opened.
FileStream* streamOpen(const char* path, const char* mode);
// Number of whole items read.
std::size_t streamRead(void* destination, std::size_t itemSize, std::size_t itemCount,
                       FileStream* stream);
// Number of whole items written (bytes written divided by the item size).
std::size_t streamWrite(const void* source, std::size_t itemSize, std::size_t itemCount,
                        FileStream* stream);
// origin 0: from the start, 2: from the end. Discards the read-ahead.
FileStream* streamSeek(FileStream* stream, long offset, int origin);
// The logical position: the file position less the read-ahead not handed out yet.
long streamTell(FileStream* stream);
// The next byte as 0..255, or -1 at the end of the file.
int streamGetByte(FileStream* stream);
// Cuts the file to `length` bytes (or lengthens it with zeros) and moves the position there;
// true when the file has that length now.
bool streamTruncate(FileStream* stream, unsigned long length);
// Closes the file and releases the stream; answers 0.
int streamClose(FileStream* stream);

}  // namespace qrx
