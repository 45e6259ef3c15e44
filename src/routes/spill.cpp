/*
 * Backs the spill file with a stdio stream that the first write opens and later routes reuse,
 * since clear() empties it without closing it. held_bytes_ grows only by writes that went through
 * whole, and replay() reads by that count. The first error is stored in the RouteFile, after which
 * write() does nothing.
 */
#include "spill.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace gcnav::route_formats {

SpillFile::~SpillFile() {
  if (stream_ != nullptr) std::fclose(stream_);
}

void SpillFile::write(const void* bytes, std::size_t size, RouteFile* file) {
  if (file->error != 0) return;
  if (stream_ == nullptr) {
    int error = 0;
    stream_ = open_spill_file(&directory_, &error);
    if (stream_ == nullptr) {
      failed(file, error);
      return;
    }
  }
  if (std::fwrite(bytes, 1, size, stream_) != size) {
    failed(file, errno != 0 ? errno : EIO);
    return;
  }
  held_bytes_ += size;
}

bool SpillFile::rewind(RouteFile* file) {
  if (std::fflush(stream_) != 0 || std::fseek(stream_, 0, SEEK_SET) != 0) {
    failed(file, errno != 0 ? errno : EIO);
    return false;
  }
  return true;
}

void SpillFile::read_failed(RouteFile* file) {
  failed(file, std::ferror(stream_) != 0 && errno != 0 ? errno : EIO);
}

void SpillFile::clear(RouteFile* file) {
  held_bytes_ = 0;
  if (stream_ == nullptr) return;
  // Seeking first flushes bytes still buffered and puts the next write at offset 0; truncating
  // alone would leave the position past the new end.
  std::fseek(stream_, 0, SEEK_SET);
  if (ftruncate(fileno(stream_), 0) != 0) failed(file, errno);
}

// Said once: a file that failed already says nothing more.
void SpillFile::failed(RouteFile* file, int error) const {
  if (file->error != 0) return;
  file->error = error;
  std::fprintf(stderr,
               "gcnav: cannot hold the points of route file '%s' in the temporary "
               "directory '%s': %s\n",
               shown_name(file->name).c_str(), shown_name(directory_.c_str()).c_str(),
               std::strerror(error));
}

}  // namespace gcnav::route_formats
