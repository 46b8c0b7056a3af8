// Files: open with share modes, read, write, seek, close, path information and delete.
#include "files/file_paths.h"
#include "platform/dos_calls.h"
#include "platform/win_internal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <map>
#include <string>

namespace {

struct OpenFile {
  int fd = -1;
  dev_t device = 0;
  ino_t inode = 0;
  ULONG access = 0;  // OPEN_ACCESS_*
  ULONG share = 0;   // OPEN_SHARE_*
};

struct Files {
  std::mutex mutex;
  std::map<HFILE, OpenFile> open;
};

Files& files() {
  static auto* f = new Files;
  return *f;
}

bool reads(ULONG access) {
  return access == OPEN_ACCESS_READONLY || access == OPEN_ACCESS_READWRITE;
}
bool writes(ULONG access) {
  return access == OPEN_ACCESS_WRITEONLY || access == OPEN_ACCESS_READWRITE;
}
bool deniesRead(ULONG share) {
  return share == OPEN_SHARE_DENYREAD || share == OPEN_SHARE_DENYREADWRITE;
}
bool deniesWrite(ULONG share) {
  return share == OPEN_SHARE_DENYWRITE || share == OPEN_SHARE_DENYREADWRITE;
}

// Two opens of one file get along when neither asks for what the other denies.
bool compatible(ULONG access, ULONG share, const OpenFile& other) {
  if (reads(access) && deniesRead(other.share)) return false;
  if (writes(access) && deniesWrite(other.share)) return false;
  if (reads(other.access) && deniesRead(share)) return false;
  if (writes(other.access) && deniesWrite(share)) return false;
  return true;
}

// The error of a path that stat() could not find: the file is missing (its directory exists) or
// the way to it is.
APIRET missingError(const std::string& path, int error) {
  if (error == ENAMETOOLONG) return ERROR_FILENAME_EXCED_RANGE;
  if (error == EACCES) return ERROR_ACCESS_DENIED;
  if (error == ENOTDIR) return ERROR_PATH_NOT_FOUND;
  struct stat st {};
  if (stat(tessaly::directoryOf(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    return ERROR_FILE_NOT_FOUND;
  return ERROR_PATH_NOT_FOUND;
}

APIRET fromErrno(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return ERROR_ACCESS_DENIED;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_OPEN_FAILED;
  }
}

FDATE toDate(const std::tm& t) {
  FDATE d{};
  d.day = static_cast<USHORT>(t.tm_mday);
  d.month = static_cast<USHORT>(t.tm_mon + 1);
  d.year = static_cast<USHORT>(t.tm_year >= 80 ? std::min(t.tm_year - 80, 127) : 0);
  return d;
}

FTIME toTime(const std::tm& t) {
  FTIME f{};
  f.twosecs = static_cast<USHORT>(t.tm_sec / 2);
  f.minutes = static_cast<USHORT>(t.tm_min);
  f.hours = static_cast<USHORT>(t.tm_hour);
  return f;
}

void stamp(std::time_t when, FDATE& date, FTIME& time) {
  std::tm t{};
  localtime_r(&when, &t);
  date = toDate(t);
  time = toTime(t);
}

ULONG saturate(off_t value) {
  return value > static_cast<off_t>(0xFFFFFFFFu) ? 0xFFFFFFFFu
                                                 : static_cast<ULONG>(value < 0 ? 0 : value);
}

}  // namespace

extern "C" {

APIRET APIENTRY DosOpen(PCSZ pszFileName, PHFILE phf, PULONG pulAction, ULONG cbFile,
                        ULONG ulAttribute, ULONG fsOpenFlags, ULONG fsOpenMode, PEAOP2 peaop2) {
  if (phf == nullptr || pulAction == nullptr || peaop2 != nullptr) return ERROR_INVALID_PARAMETER;
  if (pszFileName == nullptr || *pszFileName == '\0') return ERROR_INVALID_NAME;
  ULONG access = fsOpenMode & 0x0007;
  ULONG share = fsOpenMode & 0x0070;
  ULONG ifExists = fsOpenFlags & 0x000F;
  ULONG ifNew = fsOpenFlags & 0x00F0;
  if (access > OPEN_ACCESS_READWRITE) return ERROR_INVALID_ACCESS;
  if (share < OPEN_SHARE_DENYREADWRITE || share > OPEN_SHARE_DENYNONE)
    return ERROR_INVALID_PARAMETER;
  if (ifExists > OPEN_ACTION_REPLACE_IF_EXISTS ||
      (ifNew != OPEN_ACTION_FAIL_IF_NEW && ifNew != OPEN_ACTION_CREATE_IF_NEW) ||
      (fsOpenFlags & ~0x00FFu) != 0) {
    return ERROR_INVALID_PARAMETER;
  }
  std::string path = pszFileName;

  // Only files open: a directory, a named pipe or a device in a file's place is refused. (A pipe
  // would make the open or a later read wait for its other end, and the whole shell with it.)
  struct stat st {};
  bool exists = stat(path.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) return ERROR_ACCESS_DENIED;
  if (!exists) {
    APIRET missing = missingError(path, errno);
    if (missing != ERROR_FILE_NOT_FOUND) return missing;
    if (ifNew == OPEN_ACTION_FAIL_IF_NEW) return ERROR_OPEN_FAILED;
  } else if (ifExists == OPEN_ACTION_FAIL_IF_EXISTS) {
    return ERROR_OPEN_FAILED;
  }

  bool replace = exists && ifExists == OPEN_ACTION_REPLACE_IF_EXISTS;
  // Write access is needed to give a created or replaced file its size; the handle keeps the
  // access that was asked for.
  bool sizing = !exists || replace;
  int flags = O_CLOEXEC;
  if (access == OPEN_ACCESS_READWRITE || (sizing && access != OPEN_ACCESS_READONLY)) {
    flags |= O_RDWR;
  } else if (access == OPEN_ACCESS_WRITEONLY) {
    flags |= O_WRONLY;
  } else {
    flags |= O_RDONLY;
  }
  if (!exists) flags |= O_CREAT | O_EXCL;
  mode_t mode = (ulAttribute & FILE_READONLY) ? 0444 : 0666;
  if (fsOpenMode & OPEN_FLAGS_PRIVATE) mode &= 0600;

  std::lock_guard<std::mutex> held(files().mutex);
  // Without waiting, in case a pipe took the file's place since it was looked at.
  int fd = open(path.c_str(), flags | O_NONBLOCK, mode);
  if (fd < 0) return fromErrno(errno);
  struct stat opened {};
  if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    close(fd);
    return ERROR_ACCESS_DENIED;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  for (const auto& [handle, other] : files().open) {
    if (other.device == opened.st_dev && other.inode == opened.st_ino &&
        !compatible(access, share, other)) {
      close(fd);
      if (!exists) unlink(path.c_str());
      return ERROR_SHARING_VIOLATION;
    }
  }
  int sized = !sizing                          ? 0
              : access == OPEN_ACCESS_READONLY ? truncate(path.c_str(), static_cast<off_t>(cbFile))
                                               : ftruncate(fd, static_cast<off_t>(cbFile));
  if (sized != 0) {
    APIRET rc = fromErrno(errno);
    close(fd);
    return rc;
  }
  HFILE hf = tessaly::pm::internal::newHandle();
  files().open.emplace(hf, OpenFile{fd, opened.st_dev, opened.st_ino, access, share});
  *phf = hf;
  *pulAction = !exists ? FILE_CREATED : (replace ? FILE_TRUNCATED : FILE_EXISTED);
  return NO_ERROR;
}

APIRET APIENTRY DosRead(HFILE hFile, PVOID pBuffer, ULONG cbRead, PULONG pcbActual) {
  if (pcbActual == nullptr || (pBuffer == nullptr && cbRead != 0)) return ERROR_INVALID_PARAMETER;
  int fd = -1;
  {
    std::lock_guard<std::mutex> held(files().mutex);
    auto it = files().open.find(hFile);
    if (it == files().open.end()) return ERROR_INVALID_HANDLE;
    if (!reads(it->second.access)) return ERROR_ACCESS_DENIED;
    fd = it->second.fd;
  }
  ULONG done = 0;
  while (done < cbRead) {
    ssize_t n = read(fd, static_cast<char*>(pBuffer) + done, cbRead - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *pcbActual = done;
      return ERROR_ACCESS_DENIED;
    }
    if (n == 0) break;
    done += static_cast<ULONG>(n);
  }
  *pcbActual = done;
  return NO_ERROR;
}

APIRET APIENTRY DosWrite(HFILE hFile, const void* pBuffer, ULONG cbWrite, PULONG pcbActual) {
  if (pcbActual == nullptr || (pBuffer == nullptr && cbWrite != 0)) return ERROR_INVALID_PARAMETER;
  int fd = -1;
  {
    std::lock_guard<std::mutex> held(files().mutex);
    auto it = files().open.find(hFile);
    if (it == files().open.end()) return ERROR_INVALID_HANDLE;
    if (!writes(it->second.access)) return ERROR_ACCESS_DENIED;
    fd = it->second.fd;
  }
  ULONG done = 0;
  while (done < cbWrite) {
    ssize_t n = write(fd, static_cast<const char*>(pBuffer) + done, cbWrite - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // a full disk: the caller sees the short count
    done += static_cast<ULONG>(n);
  }
  *pcbActual = done;
  return NO_ERROR;
}

APIRET APIENTRY DosSetFilePtr(HFILE hFile, LONG ib, ULONG method, PULONG ibActual) {
  int whence = method == FILE_BEGIN     ? SEEK_SET
               : method == FILE_CURRENT ? SEEK_CUR
               : method == FILE_END     ? SEEK_END
                                        : -1;
  if (whence < 0) return ERROR_INVALID_FUNCTION;
  std::lock_guard<std::mutex> held(files().mutex);
  auto it = files().open.find(hFile);
  if (it == files().open.end()) return ERROR_INVALID_HANDLE;
  int fd = it->second.fd;
  struct stat st {};
  if (whence == SEEK_END && fstat(fd, &st) != 0) return ERROR_INVALID_HANDLE;
  off_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? lseek(fd, 0, SEEK_CUR) : st.st_size;
  off_t target = base + ib;
  if (target < 0) return ERROR_NEGATIVE_SEEK;
  if (target > static_cast<off_t>(0xFFFFFFFFu))
    return ERROR_INVALID_PARAMETER;  // positions are 32-bit
  if (lseek(fd, target, SEEK_SET) < 0) return ERROR_INVALID_PARAMETER;
  if (ibActual != nullptr) *ibActual = static_cast<ULONG>(target);
  return NO_ERROR;
}

APIRET APIENTRY DosClose(HFILE hFile) {
  std::lock_guard<std::mutex> held(files().mutex);
  auto it = files().open.find(hFile);
  if (it == files().open.end()) return ERROR_INVALID_HANDLE;
  close(it->second.fd);
  files().open.erase(it);
  return NO_ERROR;
}

APIRET APIENTRY DosSetFileSize(HFILE hFile, ULONG cbSize) {
  std::lock_guard<std::mutex> held(files().mutex);
  auto it = files().open.find(hFile);
  if (it == files().open.end()) return ERROR_INVALID_HANDLE;
  if (!writes(it->second.access)) return ERROR_ACCESS_DENIED;
  // As on the real system, a file made longer has the room for it: a write into it cannot
  // fail for want of space afterwards.
  struct stat st {};
  if (fstat(it->second.fd, &st) != 0) return fromErrno(errno);
  if (static_cast<off_t>(cbSize) > st.st_size) {
    const int allocated = posix_fallocate(it->second.fd, st.st_size, cbSize - st.st_size);
    if (allocated != 0 && allocated != EOPNOTSUPP && allocated != EINVAL)
      return fromErrno(allocated);
  }
  if (ftruncate(it->second.fd, static_cast<off_t>(cbSize)) != 0) return fromErrno(errno);
  return NO_ERROR;
}

APIRET APIENTRY DosQueryPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf,
                                 ULONG cbInfoBuf) {
  if (ulInfoLevel != FIL_STANDARD) return ERROR_INVALID_LEVEL;
  if (pInfoBuf == nullptr) return ERROR_INVALID_PARAMETER;
  if (cbInfoBuf < sizeof(FILESTATUS3)) return ERROR_BUFFER_OVERFLOW;
  if (pszPathName == nullptr || *pszPathName == '\0') return ERROR_INVALID_NAME;
  struct stat st {};
  if (stat(pszPathName, &st) != 0) return missingError(pszPathName, errno);
  FILESTATUS3 info{};
  stamp(st.st_ctime, info.fdateCreation, info.ftimeCreation);
  stamp(st.st_atime, info.fdateLastAccess, info.ftimeLastAccess);
  stamp(st.st_mtime, info.fdateLastWrite, info.ftimeLastWrite);
  bool directory = S_ISDIR(st.st_mode);
  info.cbFile = directory ? 0 : saturate(st.st_size);
  info.cbFileAlloc = directory ? 0 : saturate(static_cast<off_t>(st.st_blocks) * 512);
  info.attrFile =
      (directory ? FILE_DIRECTORY : FILE_NORMAL) | ((st.st_mode & S_IWUSR) ? 0 : FILE_READONLY);
  *static_cast<FILESTATUS3*>(pInfoBuf) = info;
  return NO_ERROR;
}

APIRET APIENTRY DosDelete(PCSZ pszFile) {
  if (pszFile == nullptr || *pszFile == '\0') return ERROR_INVALID_NAME;
  struct stat st {};
  if (stat(pszFile, &st) != 0) return missingError(pszFile, errno);
  if (S_ISDIR(st.st_mode)) return ERROR_ACCESS_DENIED;
  std::lock_guard<std::mutex> held(files().mutex);
  for (const auto& [handle, open] : files().open) {
    if (open.device == st.st_dev && open.inode == st.st_ino) return ERROR_SHARING_VIOLATION;
  }
  if (unlink(pszFile) != 0) return fromErrno(errno);
  return NO_ERROR;
}

}  // extern "C"
