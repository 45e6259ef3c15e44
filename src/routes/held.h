// What a route reader must hold until later in the file, held in unnamed
// temporary files (output.h's open_spill_file) rather than in memory:
// waypoints in order, and fixed-size records that are sorted on disk in
// runs of bounded size and merged two at a time, so that memory stays flat
// however many there are.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "read.h"

namespace gcnav::route_input {

// A temporary file of the reader's; `error` is errno after a failure.
class HeldFile {
 public:
  HeldFile() = default;
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  ~HeldFile();

  bool write(const void* bytes, std::size_t size);
  bool read(void* bytes, std::size_t size);  // false at the end or on a failure
  bool rewind();
  bool clear();
  std::FILE* stream() const { return stream_; }
  void swap(HeldFile& other) noexcept {
    std::swap(stream_, other.stream_);
    std::swap(directory_, other.directory_);
    std::swap(error_, other.error_);
  }
  int error() const { return error_; }
  const std::string& directory() const { return directory_; }

 private:
  bool open();
  bool failed();
  std::FILE* stream_ = nullptr;
  std::string directory_;
  int error_ = 0;
};

// Waypoints in the order written, read back in the same order.
class HeldWaypoints {
 public:
  bool add(const WaypointRead& waypoint);
  bool rewind() { return file_.rewind(); }
  bool next(WaypointRead* waypoint);
  bool clear();
  std::size_t count() const { return count_; }
  const HeldFile& file() const { return file_; }

 private:
  HeldFile file_;
  std::size_t count_ = 0;
};

// Records held to be sorted and searched: Record is trivially copyable and
// Less orders them.
constexpr std::size_t kSortedRun = std::size_t{1} << 14;  // records in memory at once

template <typename Record>
class HeldRecords {
 public:
  bool add(const Record& record) {
    ++count_;
    next_index_ = kNowhere;
    return file_.write(&record, sizeof(Record));
  }
  std::size_t count() const { return count_; }
  const HeldFile& file() const { return file_; }

  // Sorts the records in place: runs of kSortedRun sorted in memory, then
  // merged pairwise through a second file until one run is left.
  template <typename Less>
  bool sort(Less less) {
    next_index_ = kNowhere;
    if (count_ < 2) return true;
    if (!sort_runs(less)) return false;
    for (std::size_t run = kSortedRun; run < count_; run *= 2) {
      if (!merge_runs(run, less)) return false;
    }
    return true;
  }

  // The record at `index` (after sort(), in order).
  // Records read one after another are read on without a seek.
  bool at(std::size_t index, Record* record) {
    if (index >= count_) return false;
    std::FILE* stream = file_.stream();
    if (stream == nullptr) return false;
    if (index != next_index_ &&
        std::fseek(stream, static_cast<long>(index * sizeof(Record)), SEEK_SET) != 0) {
      next_index_ = kNowhere;
      return false;
    }
    if (std::fread(record, sizeof(Record), 1, stream) != 1) {
      next_index_ = kNowhere;
      return false;
    }
    next_index_ = index + 1;
    return true;
  }

  // The first record not less than `key`, as std::lower_bound; count() for
  // none.
  template <typename Less>
  std::size_t lower_bound(const Record& key, Less less) {
    std::size_t first = 0;
    std::size_t size = count_;
    Record probe{};
    while (size > 0) {
      const std::size_t half = size / 2;
      if (!at(first + half, &probe)) return count_;
      if (less(probe, key)) {
        first += half + 1;
        size -= half + 1;
      } else {
        size = half;
      }
    }
    return first;
  }

 private:
  template <typename Less>
  bool sort_runs(Less less) {
    if (!file_.rewind()) return false;
    std::vector<Record> run(std::min(count_, kSortedRun));
    std::FILE* stream = file_.stream();
    for (std::size_t first = 0; first < count_; first += kSortedRun) {
      const std::size_t size = std::min(kSortedRun, count_ - first);
      const auto offset = static_cast<long>(first * sizeof(Record));
      if (std::fseek(stream, offset, SEEK_SET) != 0 ||
          std::fread(run.data(), sizeof(Record), size, stream) != size) {
        return false;
      }
      std::stable_sort(run.begin(), run.begin() + static_cast<std::ptrdiff_t>(size),
                       less);
      if (std::fseek(stream, offset, SEEK_SET) != 0 ||
          std::fwrite(run.data(), sizeof(Record), size, stream) != size) {
        return false;
      }
    }
    return std::fflush(stream) == 0;
  }

  // One pass: each pair of sorted runs of `run` records becomes one, into
  // the other file, which then takes this one's place.
  template <typename Less>
  bool merge_runs(std::size_t run, Less less) {
    HeldRecords merged;
    for (std::size_t first = 0; first < count_; first += 2 * run) {
      std::size_t left = first;
      const std::size_t left_end = std::min(first + run, count_);
      std::size_t right = left_end;
      const std::size_t right_end = std::min(first + 2 * run, count_);
      Record a{};
      Record b{};
      bool have_a = left < left_end && at(left, &a);
      bool have_b = right < right_end && at(right, &b);
      while (have_a || have_b) {
        const bool take_b = have_b && (!have_a || less(b, a));
        if (!merged.add(take_b ? b : a)) return false;
        if (take_b) {
          have_b = ++right < right_end && at(right, &b);
        } else {
          have_a = ++left < left_end && at(left, &a);
        }
      }
      if (left != left_end || right != right_end) return false;
    }
    if (std::fflush(merged.file_.stream()) != 0) return false;
    file_.swap(merged.file_);
    return true;
  }

  static constexpr std::size_t kNowhere = ~std::size_t{0};
  HeldFile file_;
  std::size_t count_ = 0;
  std::size_t next_index_ = kNowhere;  // where the stream stands, in records
};

}  // namespace gcnav::route_input
