#include "wps/file_stream.h"

#include "platform/dos_calls.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace qrx {

namespace {

struct OpenMode {
  ULONG openFlags;
  ULONG access;
};

bool parseMode(const char* mode, OpenMode& out) {
  if (mode == nullptr) return false;
  const char* rest = mode;
  if (rest[0] == 'r' && rest[1] == '+') {
    out = {OPEN_ACTION_FAIL_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS, OPEN_ACCESS_READWRITE};
    rest += 2;
  } else if (rest[0] == 'r') {
    out = {OPEN_ACTION_FAIL_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS, OPEN_ACCESS_READONLY};
    rest += 1;
  } else if (rest[0] == 'w') {
    out = {OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS, OPEN_ACCESS_WRITEONLY};
    rest += 1;
  } else {
    return false;
  }
  if (*rest == 'b') ++rest;
  return *rest == '\0';
}

// Hands out buffered bytes; answers how many were copied.
std::size_t takeBuffered(FileStream* stream, unsigned char* destination, std::size_t wanted) {
  const std::size_t count = std::min(wanted, stream->buffered);
  std::memcpy(destination, stream->buffer + stream->readPos, count);
  stream->readPos += count;
  stream->buffered -= count;
  return count;
}

bool refill(FileStream* stream) {
  if (stream->endOfFile) return false;
  ULONG got = 0;
  if (DosRead(stream->file, stream->buffer, sizeof stream->buffer, &got) != NO_ERROR) got = 0;
  stream->readPos = 0;
  stream->buffered = got;
  if (got == 0) stream->endOfFile = true;
  return got != 0;
}

}  // namespace

FileStream* streamOpen(const char* path, const char* mode) {
  OpenMode parsed{};
  if (path == nullptr || !parseMode(mode, parsed)) return nullptr;
  HFILE file = NULLHANDLE;
  ULONG action = 0;
  const APIRET rc = DosOpen(path, &file, &action, 0, FILE_NORMAL, parsed.openFlags,
                            parsed.access | OPEN_SHARE_DENYNONE | OPEN_FLAGS_SEQUENTIAL, nullptr);
  if (rc != NO_ERROR) return nullptr;
  auto* stream = new (std::nothrow) FileStream;
  if (stream == nullptr) {
    DosClose(file);
    return nullptr;
  }
  stream->file = file;
  return stream;
}

std::size_t streamRead(void* destination, std::size_t itemSize, std::size_t itemCount,
                       FileStream* stream) {
  if (stream == nullptr || destination == nullptr || itemSize == 0 || itemCount == 0) return 0;
  if (itemCount > static_cast<std::size_t>(-1) / itemSize) return 0;
  const std::size_t wanted = itemSize * itemCount;
  auto* out = static_cast<unsigned char*>(destination);
  std::size_t delivered = 0;
  while (delivered < wanted) {
    if (stream->buffered == 0 && !refill(stream)) break;
    delivered += takeBuffered(stream, out + delivered, wanted - delivered);
  }
  return delivered / itemSize;
}

std::size_t streamWrite(const void* source, std::size_t itemSize, std::size_t itemCount,
                        FileStream* stream) {
  if (stream == nullptr || source == nullptr || itemSize == 0 || itemCount == 0) return 0;
  if (itemCount > static_cast<std::size_t>(-1) / itemSize) return 0;
  const std::size_t total = itemSize * itemCount;
  const auto* in = static_cast<const unsigned char*>(source);
  std::size_t written = 0;
  while (written < total) {
    const ULONG chunk = static_cast<ULONG>(std::min<std::size_t>(total - written, 0x40000000));
    ULONG done = 0;
    if (DosWrite(stream->file, in + written, chunk, &done) != NO_ERROR || done == 0) break;
    written += done;
  }
  return written / itemSize;
}

FileStream* streamSeek(FileStream* stream, long offset, int origin) {
  if (stream == nullptr) return nullptr;
  ULONG position = 0;
  DosSetFilePtr(stream->file, static_cast<LONG>(offset), origin == 2 ? FILE_END : FILE_BEGIN,
                &position);
  stream->buffered = 0;
  stream->readPos = 0;
  stream->endOfFile = false;
  return stream;
}

long streamTell(FileStream* stream) {
  if (stream == nullptr) return 0;
  ULONG position = 0;
  if (DosSetFilePtr(stream->file, 0, FILE_CURRENT, &position) != NO_ERROR) return 0;
  return static_cast<long>(position) - static_cast<long>(stream->buffered);
}

int streamGetByte(FileStream* stream) {
  if (stream == nullptr) return -1;
  if (stream->buffered == 0 && !refill(stream)) return -1;
  unsigned char byte = 0;
  takeBuffered(stream, &byte, 1);
  return byte;
}

bool streamTruncate(FileStream* stream, unsigned long length) {
  if (stream == nullptr) return false;
  stream->buffered = 0;
  stream->readPos = 0;
  stream->endOfFile = false;
  if (DosSetFileSize(stream->file, static_cast<ULONG>(length)) != NO_ERROR) return false;
  ULONG position = 0;
  return DosSetFilePtr(stream->file, static_cast<LONG>(length), FILE_BEGIN, &position) ==
             NO_ERROR &&
         position == length;
}

int streamClose(FileStream* stream) {
  if (stream == nullptr) return 0;
  DosClose(stream->file);
  delete stream;
  return 0;
}

}  // namespace qrx
