/*
 * Keeps bytes in a temporary file that the first write opens, and on top of it stores waypoints as
 * a fixed head followed by the name's bytes. One stream serves both directions, so a caller adds
 * everything, rewinds, then reads back in the same order, and clears the file before filling it
 * again. Failures come back as false, with the first error number kept.
 */
#include "held.h"

#include <unistd.h>

#include <cerrno>

#include "../output.h"

namespace gcnav::route_input {

HeldFile::~HeldFile() {
  if (stream_ != nullptr) std::fclose(stream_);
}

bool HeldFile::open() {
  if (stream_ != nullptr) return true;
  if (error_ != 0) return false;
  stream_ = open_spill_file(&directory_, &error_);
  return stream_ != nullptr;
}

bool HeldFile::failed() {
  // The first error is kept; EIO stands in when errno is 0, so that error() is nonzero after a
  // failure.
  if (error_ == 0) error_ = errno != 0 ? errno : EIO;
  return false;
}

bool HeldFile::write(const void* bytes, std::size_t size) {
  if (!open()) return false;
  if (std::fwrite(bytes, 1, size, stream_) != size) return failed();
  return true;
}

bool HeldFile::read(void* bytes, std::size_t size) {
  if (stream_ == nullptr) return false;
  if (std::fread(bytes, 1, size, stream_) == size) return true;
  // A plain end of file leaves error_ as it was, which is how a caller tells it from a failed
  // read.
  if (std::ferror(stream_) != 0) failed();
  return false;
}

bool HeldFile::rewind() {
  // Nothing written yet counts as an empty file, not a failure.
  if (stream_ == nullptr) return error_ == 0;
  if (std::fflush(stream_) != 0 || std::fseek(stream_, 0, SEEK_SET) != 0) return failed();
  return true;
}

bool HeldFile::clear() {
  if (stream_ == nullptr) return error_ == 0;
  // Flushing first keeps buffered bytes from reaching the file after the cut; seeking to 0 keeps
  // the next write from leaving a gap.
  if (std::fflush(stream_) != 0 || std::fseek(stream_, 0, SEEK_SET) != 0 ||
      ftruncate(fileno(stream_), 0) != 0) {
    return failed();
  }
  return true;
}

// A waypoint is held as its fixed fields and then the bytes of its name.
namespace {
struct HeldHead {
  double latitude;
  double longitude;
  double leg_speed_knots;
  double stay_minutes;
  unsigned long line;
  std::uint64_t id;
  LegGeometry leg_geometry;
  std::uint8_t name_length;
};
}  // namespace

bool HeldWaypoints::add(const WaypointRead& waypoint) {
  const HeldHead head{
      waypoint.latitude,     waypoint.longitude,  waypoint.leg_speed_knots,
      waypoint.stay_minutes, waypoint.line,       waypoint.id,
      waypoint.leg_geometry, waypoint.name.length};
  ++count_;
  return file_.write(&head, sizeof head) &&
         file_.write(waypoint.name.bytes, waypoint.name.length);
}

bool HeldWaypoints::next(WaypointRead* waypoint) {
  HeldHead head{};
  // The length is checked before it is used, as a larger one would overrun name.bytes.
  if (!file_.read(&head, sizeof head) || head.name_length > kLongestName) return false;
  *waypoint = WaypointRead{};
  waypoint->latitude = head.latitude;
  waypoint->longitude = head.longitude;
  waypoint->leg_speed_knots = head.leg_speed_knots;
  waypoint->stay_minutes = head.stay_minutes;
  waypoint->line = head.line;
  waypoint->id = head.id;
  waypoint->leg_geometry = head.leg_geometry;
  waypoint->name.length = head.name_length;
  return head.name_length == 0 || file_.read(waypoint->name.bytes, head.name_length);
}

bool HeldWaypoints::clear() {
  count_ = 0;
  return file_.clear();
}

}  // namespace gcnav::route_input
