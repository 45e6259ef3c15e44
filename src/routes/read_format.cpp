// The readers' common ground: the formats by name, the checks of a
// waypoint's values, the XML source that picks GPX or RTZ by the root
// element, and the recognition of a format from the input's first line.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>

#include "../calendar.h"
#include "../passage.h"
#include "../text.h"
#include "xml_routes.h"

namespace gcnav::route_input {
namespace {

constexpr double kLargestLatitude = 90;     // degrees
constexpr double kLargestLongitude = 180;   // degrees
constexpr std::size_t kLongestQuoted = 40;  // bytes of a value shown in a message
// The first line is looked at up to this many bytes: a header row or an
// XML declaration is far shorter.
constexpr std::size_t kLookedAt = 4096;

// The table leaves out InputFormat::xml, which stands for a document whose root has not yet said
// GPX or RTZ. So input_format_named does not accept "xml", and name_of needs its fallback.
struct FormatName {
  InputFormat format;
  const char* name;
};
constexpr FormatName kFormatNames[] = {
    {InputFormat::line, "line"},
    {InputFormat::gpx, "gpx"},
    {InputFormat::rtz, "rtz"},
    {InputFormat::csv, "csv"},
};

// A GPX or an RTZ document, whichever its root element says (and the one
// forced, if any).
class XmlSource final : public RouteSource {
 public:
  // root_ only stores the pointer to this object here, so it does no harm that wanted_ and format_
  // are not yet constructed.
  XmlSource(std::FILE* in, InputPlace place, InputFormat wanted)
      : reader_(in, place), root_(this), wanted_(wanted) {
    reader_.set_handler(&root_);
  }

  // Before next() has come to the root element the answer is xml, even when one format was forced.
  InputFormat format() const override {
    return format_ != nullptr ? format_->format() : InputFormat::xml;
  }

  // The first call parses until choose() has set format_; from then on the format's own next()
  // drives the same parser.
  RouteEvent next() override {
    while (format_ == nullptr) {
      const XmlReader::Progress progress = reader_.parse();
      if (progress == XmlReader::Progress::failed) return RouteEvent::refused;
      // format_ is tested again because this very parse() may have chosen it: a document that ends
      // in the same step still goes to its format.
      if (format_ == nullptr && progress == XmlReader::Progress::ended) {
        reader_.refuse("no document element");
        return RouteEvent::refused;
      }
    }
    RouteItem item{};
    const RouteEvent event = format_->next(&item);
    // Only the part that belongs to the event is copied, so the route stays in place while its
    // waypoints come one by one.
    if (event == RouteEvent::route_begins) route_ = item.route;
    if (event == RouteEvent::waypoint) waypoint_ = item.waypoint;
    return event;
  }

 private:
  // Hands every event to the format's reader once the root has chosen it.
  class Root final : public XmlHandler {
   public:
    explicit Root(XmlSource* source) : source_(source) {}
    void start(const XmlName& name, const char** attributes, int depth) override {
      // The choice comes before the forwarding, so that the chosen format also sees the start of
      // the root itself: RtzFormat takes the route's line from it.
      if (depth == 1) source_->choose(name);
      // After a refused root there is no format, and later events are dropped.
      if (source_->format_ != nullptr) source_->format_->start(name, attributes, depth);
    }
    void end(const XmlName& name, int depth) override {
      if (source_->format_ != nullptr) source_->format_->end(name, depth);
    }

   private:
    XmlSource* source_;
  };

  // With wanted_ xml either root passes. With wanted_ gpx an RTZ root fails both halves of the
  // test and is refused. Both flags cannot be true at once, since the namespaces differ.
  void choose(const XmlName& root) {
    const bool gpx = is_gpx_root(root);
    const bool rtz = is_rtz_root(root);
    if ((gpx && wanted_ != InputFormat::rtz) || (rtz && wanted_ != InputFormat::gpx)) {
      format_ = gpx ? gpx_format(&reader_) : rtz_format(&reader_);
      // Brings control back to next(), whose loop then finds format_ set.
      reader_.pause();
      return;
    }
    std::string what = "the document is <" + std::string(root.local) + ">";
    if (!root.space.empty()) what += " of namespace " + quoted_value(root.space);
    what += wanted_ == InputFormat::gpx   ? ", not GPX 1.1 (<gpx> of namespace "
                                            "'http://www.topografix.com/GPX/1/1')"
            : wanted_ == InputFormat::rtz ? ", not RTZ (<route> of namespace "
                                            "'http://www.cirm.org/RTZ/1/0', 1/1 or 1/2)"
                                          : ", neither GPX 1.1 (<gpx>) nor RTZ (<route>)";
    reader_.refuse(what);
  }

  XmlReader reader_;
  Root root_;
  InputFormat wanted_;
  // Declared after reader_ and so destroyed before it: the format keeps a pointer to that reader.
  std::unique_ptr<XmlFormat> format_;
};

// What the stream replaced by recognise_format gives: the bytes looked at,
// then the rest of the descriptor as it comes. A run looks at its input
// once, so the one replay is static: nothing to free when the run ends.
struct Replay {
  // given <= size <= kLookedAt holds throughout; the bytes from given up to size are still to be
  // handed out.
  char looked_at[kLookedAt];
  std::size_t size = 0;
  std::size_t given = 0;
  int descriptor = -1;
};
Replay the_replay;

ssize_t replay_read(void* cookie, char* buffer, std::size_t size) {
  auto* replay = static_cast<Replay*>(cookie);
  if (replay->given < replay->size) {
    // A short count is allowed for a stream's read. With 4 bytes left and 4096 asked for, 4 are
    // given, and the descriptor is first read on the next call.
    const std::size_t count = std::min(size, replay->size - replay->given);
    std::memcpy(buffer, replay->looked_at + replay->given, count);
    replay->given += count;
    return static_cast<ssize_t>(count);
  }
  for (;;) {
    const ssize_t got = read(replay->descriptor, buffer, size);
    if (got >= 0 || errno != EINTR) return got;
  }
}

// The size test also ends the look at a long first line, so the reading loop never asks for 0
// bytes, which would pass for the end of input.
bool first_line_complete(std::string_view bytes) {
  return bytes.find('\n') != std::string_view::npos || bytes.size() >= kLookedAt;
}

InputFormat format_of_first_line(std::string_view bytes, bool* names_points) {
  // The byte order mark goes first, or it would hide the '<' behind it. With the mark and two
  // blanks before "<?xml", first becomes 2 and the format is xml.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  const std::size_t end = bytes.find('\n');
  if (end != std::string_view::npos) bytes = bytes.substr(0, end);
  if (!bytes.empty() && bytes.back() == '\r') bytes.remove_suffix(1);
  const std::size_t first = bytes.find_first_not_of(" \t\r");
  *names_points = false;
  if (first != std::string_view::npos && bytes[first] == '<') {
    *names_points = true;
    return InputFormat::xml;
  }
  if (csv_header_names_position(bytes, names_points)) return InputFormat::csv;
  return InputFormat::line;
}

}  // namespace

// The match is exact, case included; on false *format is left as it was.
bool input_format_named(std::string_view name, InputFormat* format) {
  for (const FormatName& row : kFormatNames) {
    if (name == row.name) {
      *format = row.format;
      return true;
    }
  }
  return false;
}

const char* name_of(InputFormat format) {
  for (const FormatName& row : kFormatNames) {
    if (row.format == format) return row.name;
  }
  return "xml";
}

WaypointName waypoint_name(std::string_view text) {
  WaypointName name{};
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' ||
                           text.front() == '\n' || text.front() == '\r')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' ||
                           text.back() == '\n' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  std::size_t length = std::min(text.size(), kLongestName);
  // text[length] is the first byte left out. If it continues a UTF-8 character, the cut moves back
  // to that character's lead byte, so the character is dropped whole. With C3 A9 across the limit,
  // A9 moves the cut back by one and C3 stops it.
  if (length < text.size()) {
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
      --length;
  }
  for (std::size_t i = 0; i < length; ++i) {
    // As a signed char, the bytes of UTF-8 letters would be negative and pass for control
    // characters below 0x20.
    const auto byte = static_cast<unsigned char>(text[i]);
    name.bytes[i] = byte < 0x20 || byte == 0x7F ? ' ' : text[i];
  }
  // kLongestName must stay within 255 for the length to survive this cast.
  name.length = static_cast<std::uint8_t>(length);
  return name;
}

std::string quoted_value(std::string_view text) {
  // A value of 40 bytes is shown whole; one of 45 shows its first 40 and then the dots.
  std::string shown(text.substr(0, kLongestQuoted));
  if (text.size() > kLongestQuoted) shown += "...";
  return quoted_name(shown.c_str());
}

// The bounds themselves are accepted, so -90 and 180 pass. On false the latitude may already be
// written, so the waypoint counts only on true.
bool check_position(std::string_view latitude, std::string_view longitude,
                    WaypointRead* waypoint, std::string* why) {
  double value = 0;
  if (!read_decimal(latitude, &value)) {
    *why = "latitude " + quoted_value(latitude) + " is not a number of degrees";
    return false;
  }
  if (std::fabs(value) > kLargestLatitude) {
    *why = "latitude " + quoted_value(latitude) + " lies beyond 90 degrees";
    return false;
  }
  waypoint->latitude = value;
  if (!read_decimal(longitude, &value)) {
    *why = "longitude " + quoted_value(longitude) + " is not a number of degrees";
    return false;
  }
  if (std::fabs(value) > kLargestLongitude) {
    *why = "longitude " + quoted_value(longitude) + " lies beyond 180 degrees";
    return false;
  }
  waypoint->longitude = value;
  return true;
}

bool read_position(XmlReader* reader, const char* latitude, const char* longitude,
                   std::string_view what, WaypointRead* waypoint) {
  // This must precede check_position: a string_view cannot be made from a null pointer. When both
  // attributes are missing, the message names lat.
  if (latitude == nullptr || longitude == nullptr) {
    reader->refuse("a <" + std::string(what) + "> without its " +
                   (latitude == nullptr ? "lat" : "lon") + " attribute");
    return false;
  }
  std::string why;
  if (!check_position(latitude, longitude, waypoint, &why)) {
    reader->refuse(why);
    return false;
  }
  return true;
}

bool read_xml_time(std::string_view text, double* minutes, std::string* why) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\n'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n'))
    text.remove_suffix(1);
  // A fraction of a second is dropped: times are planned to the minute.
  std::string whole(text.substr(0, 64));
  // The search starts at the colon before the seconds. In 2027-03-01T06:00:00.250Z the point is at
  // 19 and digits stops at 23, so ".250" goes and the Z stays. A shorter text gives npos.
  const std::size_t point = whole.find('.', 16);
  if (point != std::string::npos) {
    std::size_t digits = point + 1;
    while (digits < whole.size() && whole[digits] >= '0' && whole[digits] <= '9')
      ++digits;
    whole.erase(point, digits - point);
  }
  const TimeReading reading = read_utc_time(whole.c_str());
  switch (reading.form) {
    case TimeForm::utc:
      *minutes = static_cast<double>(reading.seconds) /
                 static_cast<double>(kSecondsPerMinuteOfTime);
      return true;
    case TimeForm::no_zone:
      *why =
          "a time without its zone (Z or an offset such as +01:00): gcnav will not "
          "guess the clock";
      return false;
    case TimeForm::beyond_calendar:
      *why = "a time outside the years 0001 to 9999";
      return false;
    default:
      *why = "not a date and time such as 2027-03-01T06:00:00Z";
      return false;
  }
}

bool read_knots(std::string_view text, double* knots) {
  double value = 0;
  // Checked first because the cut below needs a character other than blanks and plus signs;
  // without one, first is npos and substr throws.
  if (!read_decimal(text, &value)) return false;
  // The range of --speed, through its one reader, which takes the number
  // without blanks or a plus sign.
  const std::size_t first = text.find_first_not_of(" \t\r\n+");
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  // For " +12.5 " first is 2 and last is 5, which gives the four characters "12.5".
  const std::string number(text.substr(first, last - first + 1));
  // The callers word their own refusal, so this message is dropped.
  std::string unused;
  return take_speed(number.c_str(), knots, &unused);
}

std::unique_ptr<RouteSource> read_routes(InputFormat format, std::FILE* in,
                                         InputPlace place) {
  if (format == InputFormat::csv) return csv_routes(in, place);
  return std::make_unique<XmlSource>(in, place, format);
}

// Call this before anything is read from *in, since it looks at the descriptor and not at the
// stream's buffer. Read on through *in afterwards: for a pipe it may be a new stream, and the old
// one lacks the bytes looked at.
InputFormat recognise_format(std::FILE** in, bool* names_points) {
  bool named = false;
  if (names_points == nullptr) names_points = &named;
  *names_points = false;
  const int descriptor = fileno(*in);
  // A terminal is not looked at, as that would wait for typing.
  if (descriptor < 0 || isatty(descriptor) != 0) return InputFormat::line;
  std::string bytes;
  char buffer[kLookedAt];
  // A file is looked at where it stands, without moving: pread.
  const off_t start = lseek(descriptor, 0, SEEK_CUR);
  if (start >= 0) {
    const ssize_t got = pread(descriptor, buffer, sizeof buffer, start);
    if (got >= 0) {
      return format_of_first_line(std::string_view(buffer, static_cast<std::size_t>(got)),
                                  names_points);
    }
    // Unreadable (a directory): the reading of the line format says so.
    if (errno != ESPIPE) return InputFormat::line;
  }
  // A pipe: what is read is given again by a stream that replays it.
  Replay& replay = the_replay;
  // Starting afresh overwrites the bytes of an earlier replay, so only one such stream can be in
  // use at a time.
  replay = Replay{};
  replay.descriptor = descriptor;
  // A pipe may deliver a header in pieces, such as "lat,l" and then "on", so one read is not
  // enough to judge by.
  while (!first_line_complete(std::string_view(replay.looked_at, replay.size))) {
    const ssize_t got =
        read(descriptor, replay.looked_at + replay.size, kLookedAt - replay.size);
    if (got < 0 && errno == EINTR) continue;
    // At the end of input or on an error, the bytes read so far are judged as the first line, even
    // if there are none.
    if (got <= 0) break;
    replay.size += static_cast<std::size_t>(got);
  }
  const InputFormat format =
      format_of_first_line(std::string_view(replay.looked_at, replay.size), names_points);
  // No write, seek or close function is given: the stream cannot go back, and closing it leaves
  // the descriptor open.
  const cookie_io_functions_t functions{replay_read, nullptr, nullptr, nullptr};
  std::FILE* replayed = fopencookie(&replay, "r", functions);
  if (replayed != nullptr) *in = replayed;
  return format;
}

}  // namespace gcnav::route_input
