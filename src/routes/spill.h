// Points that wait for the end of their route, in an unnamed file in TMPDIR
// (or /tmp): opened when the first point needs it, read back in chunks as
// the route ends, emptied for the next one. A failure fails the route file
// it serves and is said once, naming both.
#pragma once

#include <cstddef>
#include <cstdio>
#include <span>
#include <string>

#include "common.h"

namespace gcnav::route_formats {

class SpillFile {
 public:
  SpillFile() = default;
  SpillFile(const SpillFile&) = delete;
  SpillFile& operator=(const SpillFile&) = delete;
  ~SpillFile();

  // Adds `size` bytes after those held; nothing once the file has failed.
  void write(const void* bytes, std::size_t size, RouteFile* file);

  // Calls take(std::span<const Item>) on everything held, in order, a chunk
  // at a time.
  template <typename Item, typename Take>
  void replay(std::span<Item> chunk, RouteFile* file, Take&& take) {
    if (stream_ == nullptr || held_bytes_ == 0 || !rewind(file)) return;
    std::size_t left = held_bytes_ / sizeof(Item);
    while (left > 0) {
      const std::size_t wanted = left < chunk.size() ? left : chunk.size();
      const std::size_t got = std::fread(chunk.data(), sizeof(Item), wanted, stream_);
      take(std::span<const Item>(chunk.data(), got));
      if (got != wanted) {
        read_failed(file);
        return;
      }
      left -= got;
    }
  }

  // Lets the next route start from an empty file.
  void clear(RouteFile* file);

 private:
  bool rewind(RouteFile* file);
  void read_failed(RouteFile* file);
  void failed(RouteFile* file, int error) const;

  std::FILE* stream_ = nullptr;
  std::string directory_;  // where it was sought, for messages
  std::size_t held_bytes_ = 0;
};

}  // namespace gcnav::route_formats
