// File utilities of the include search. Program text chooses the files, so
// only regular files are opened (never a FIFO, a device or a folder), file
// sizes are capped, and a path that had to be cut counts as absent.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio_engine/compiler/tv_compiler.h"

namespace {

// Paths are limited as the UTF-16 file open of other platforms limits them.
constexpr std::size_t kMaxPathUnits = 1024;

// True when the path is valid UTF-8 of at most kMaxPathUnits UTF-16 units.
bool PathIsUsable(const char* path) {
  std::size_t units = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(path);
  while (*p) {
    std::uint32_t c = *p;
    int extra = 0;
    if (c < 0x80) {
      extra = 0;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
      c &= 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      c &= 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      c &= 0x07;
    } else {
      return false;
    }
    ++p;
    for (int i = 0; i < extra; ++i, ++p) {
      if ((*p & 0xC0) != 0x80) return false;
      c = (c << 6) | (*p & 0x3F);
    }
    if ((extra == 2 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) || (extra == 3 && (c < 0x10000 || c > 0x10FFFF))) {
      return false;
    }
    units += c >= 0x10000 ? 2 : 1;
    if (units > kMaxPathUnits) return false;
  }
  return true;
}

// open(2) flags for an fopen mode of at most 7 characters; false for a mode
// that is not one of r, w, a with optional '+' and 'b'.
bool ModeFlags(const char* mode, int* flags) {
  if (!mode || std::strlen(mode) > 7) return false;
  bool plus = false;
  for (const char* m = mode + 1; *m; ++m) {
    if (*m == '+') {
      plus = true;
    } else if (*m != 'b') {
      return false;
    }
  }
  switch (mode[0]) {
    case 'r':
      *flags = plus ? O_RDWR : O_RDONLY;
      return true;
    case 'w':
      *flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
      return true;
    case 'a':
      *flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
      return true;
    default:
      return false;
  }
}

// Copies src into out (size bytes); false when it had to be cut.
bool CopyFits(char* out, std::size_t size, const char* src, std::size_t n) {
  if (size == 0) return false;
  const bool fits = n < size;
  if (!fits) n = size - 1;
  std::memcpy(out, src, n);
  out[n] = '\0';
  return fits;
}

}  // namespace

std::FILE* tv_open_file(const char* path, const char* mode) {
  int flags = 0;
  if (!path || !*path || !ModeFlags(mode, &flags) || !PathIsUsable(path)) return nullptr;
  // A path that names something other than a regular file is never opened,
  // so devices see no open at all; the check after the open closes the race.
  struct stat st;
  if (stat(path, &st) == 0 && !S_ISREG(st.st_mode)) return nullptr;
  // Non-blocking, so a FIFO swapped in after the check cannot stall the open.
  const int fd = open(path, flags | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return nullptr;
  }
  const int fl = fcntl(fd, F_GETFL);
  if (fl == -1 || fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) == -1) {
    close(fd);
    return nullptr;
  }
  std::FILE* f = fdopen(fd, mode);
  if (!f) close(fd);
  return f;
}

bool tv_file_exists(const char* path) {
  std::FILE* f = tv_open_file(path, "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

char* tv_read_file(tv_compiler* ctx, const char* path, std::size_t* out_size) {
  if (out_size) *out_size = 0;
  std::FILE* f = tv_open_file(path, "rb");
  if (!f) return nullptr;
  char* data = nullptr;
  if (fseeko(f, 0, SEEK_END) == 0) {
    const off_t end = ftello(f);
    if (end >= 0 && static_cast<std::uint64_t>(end) <= TV_MAX_INCLUDE_SIZE && fseeko(f, 0, SEEK_SET) == 0) {
      const auto size = static_cast<std::size_t>(end);
      data = static_cast<char*>(tv_arena_alloc(ctx, size + 1));
      if (data && std::fread(data, 1, size, f) == size) {
        data[size] = '\0';
        if (out_size) *out_size = size;
      } else {
        data = nullptr;  // the arena keeps the block; it dies with the compilation
      }
    }
  }
  std::fclose(f);
  return data;
}

bool tv_dirname(const char* path, char* out, std::size_t size) {
  if (!out || size == 0) return false;
  const char* last = nullptr;
  if (path) {
    for (const char* p = path; *p; ++p) {
      if (*p == '/' || *p == '\\') last = p;
    }
  }
  if (!last) return CopyFits(out, size, ".", 1);
  // A file directly under the root keeps the root as its folder.
  if (last == path) return CopyFits(out, size, path, 1);
  return CopyFits(out, size, path, static_cast<std::size_t>(last - path));
}

bool tv_path_join(char* out, std::size_t size, const char* directory, const char* name) {
  if (!out || size == 0) return false;
  if (!directory) directory = "";
  if (!name) name = "";
  const std::size_t dn = std::strlen(directory);
  const bool bare = dn == 0 || directory[dn - 1] == '/' || directory[dn - 1] == '\\';
  const int n = std::snprintf(out, size, bare ? "%s%s" : "%s/%s", directory, name);
  return n >= 0 && static_cast<std::size_t>(n) < size;
}

bool tv_path_inside(const char* directory, const char* path) {
  if (!directory || !path) return false;
  char folder[PATH_MAX];
  char target[PATH_MAX];
  if (!realpath(*directory ? directory : ".", folder) || !realpath(path, target)) return false;
  const std::size_t n = std::strlen(folder);
  // The root holds everything; any other folder holds what starts with it and a '/'.
  if (n == 1 && folder[0] == '/') return true;
  return std::strncmp(folder, target, n) == 0 && target[n] == '/';
}
