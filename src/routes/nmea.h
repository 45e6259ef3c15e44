// NMEA 0183 routes, as a chart plotter takes them from a serial line or a
// file: a $GPWPL sentence for every waypoint (a route's turning points: its
// ends, a voyage's joints, a composite track's limit points and the
// crossings of --meridians), and after each route's waypoints the $GPRTE
// sentences that list them. Every sentence is at most 82 characters, "$"
// and the line end included, with its checksum, and ends in CR LF.
//
// A waypoint is named "WP" and its number in the file, from WP0001: unique
// in the file, and within the 6 characters the oldest plotters keep up to
// the 9,999th waypoint (beyond, the names grow, still unique, rather than
// be cut). A waypoint that a route file read as INPUT named keeps that
// name, as far as NMEA can carry it (nmea_name_of) and unique in the file
// (NmeaNames); it still counts its number, so that the others are named as
// they would be without it. A route's $GPRTE sentences are written from
// the first number and the count; only its named waypoints are held for
// them, the first kNmeaHeldNames in memory and the rest in an unnamed spill
// file.
#pragma once

#include <array>
#include <span>

#include "common.h"
#include "spill.h"

namespace gcnav::route_formats {

constexpr std::size_t kLongestSentence = 82;  // "$" to CR LF, both included
// "$", "*HH" and CR LF around the sentence's body.
constexpr std::size_t kLongestSentenceBody = kLongestSentence - 6;
constexpr int kNmeaNameDigits = 4;
constexpr int kNmeaMinuteDecimals = 4;  // 0.0001' of arc, under 0.2 m
// A degree of the files' coordinates in units of 0.0001' of arc.
constexpr std::int64_t kNmeaUnitsPerDegree = 60 * 10000;

// The checksum: the exclusive or of every byte between "$" and "*".
inline unsigned nmea_checksum(std::string_view body) {
  unsigned sum = 0;
  for (const char c : body) sum ^= static_cast<unsigned char>(c);
  return sum;
}

// "$BODY*HH\r\n".
inline void append_sentence(TextLine* line, std::string_view body) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const unsigned sum = nmea_checksum(body);
  append_char(line, '$');
  append_text(line, body);
  append_char(line, '*');
  append_char(line, kHex[sum >> 4]);
  append_char(line, kHex[sum & 0xF]);
  append_text(line, "\r\n");
}

inline void append_nmea_name(TextLine* line, std::int64_t number) {
  append_text(line, "WP");
  std::int64_t shown = 10;
  for (int digits = 1; digits < kNmeaNameDigits; ++digits, shown *= 10) {
    if (number < shown) append_char(line, '0');
  }
  append_count(line, number);
}

// An angle of the files' coordinates (10^-7 degree) as degrees and minutes,
// "dddmm.mmmm", `degree_digits` digits of degrees, and its hemisphere.
inline void append_nmea_angle(TextLine* line, std::int64_t scaled, int degree_digits,
                              char positive, char negative) {
  const std::int64_t magnitude = scaled < 0 ? -scaled : scaled;
  // 10^-7 degree to 10^-4 minute: times 6/100, halves up.
  const std::int64_t units = (magnitude * 6 + 50) / 100;
  const std::int64_t degrees = units / kNmeaUnitsPerDegree;
  const std::int64_t minutes = units % kNmeaUnitsPerDegree;
  if (degree_digits == 3) append_char(line, static_cast<char>('0' + degrees / 100));
  append_two_digits(line, static_cast<int>(degrees % 100));
  append_two_digits(line, static_cast<int>(minutes / 10000));
  append_char(line, '.');
  append_two_digits(line, static_cast<int>(minutes % 10000 / 100));
  append_two_digits(line, static_cast<int>(minutes % 100));
  append_char(line, ',');
  append_char(line, scaled < 0 ? negative : positive);
}

// ------------------------------------------------------------ names --

// A name keeps 10 characters: enough for a word or two of a place's name,
// and within what many plotters keep of a $GPWPL name. The oldest kept 6
// (gpsbabel's NMEA writer still cuts to 6 by default), as the WP numbers do
// up to the 9,999th waypoint; a plotter that keeps fewer cuts a longer name
// itself. A suffix that tells a repeated name apart is made within the 10.
constexpr std::size_t kNmeaNameLength = 10;
// NMEA 0183 reserves these characters (besides CR and LF) for the framing
// of sentences and fields; a name has a blank in their place.
constexpr std::string_view kNmeaReserved = "$*,!\\^~";

// A waypoint's name as NMEA writes it: printable ASCII, at most
// kNmeaNameLength characters, no blank at either end.
struct NmeaName {
  std::uint8_t length = 0;
  char bytes[kNmeaNameLength] = {};
  std::string_view view() const { return {bytes, length}; }
};

// A name of a route file (UTF-8, control characters already blanks) as NMEA
// carries it: the reserved characters become blanks, a run of blanks one
// blank, and a character beyond ASCII is left out (a letter such as the ø
// of Helsingør has no ASCII spelling that every language would agree on,
// and the rest of the word stays readable without it). Cut at
// kNmeaNameLength, at a blank if the cut falls just after one. Empty when
// nothing printable is left.
inline NmeaName nmea_name_of(std::string_view name) {
  NmeaName shown;
  bool blank = false;  // one is due before the next character kept
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) continue;
    if (byte <= 0x20 || byte == 0x7F || kNmeaReserved.find(c) != std::string_view::npos) {
      blank = shown.length > 0;
      continue;
    }
    // A blank is kept only with a character after it.
    const std::size_t needed = blank ? 2 : 1;
    if (shown.length + needed > kNmeaNameLength) break;
    if (blank) shown.bytes[shown.length++] = ' ';
    blank = false;
    shown.bytes[shown.length++] = c;
  }
  return shown;
}

inline char upper_ascii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// "WP" and four or more digits, in either case: the names the unnamed
// waypoints are given, which no route file's name may take.
inline bool reads_as_number_name(std::string_view name) {
  if (name.size() < 2 + kNmeaNameDigits || upper_ascii(name[0]) != 'W' ||
      upper_ascii(name[1]) != 'P') {
    return false;
  }
  for (const char c : name.substr(2)) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A route file's name with `suffix` after it, the name cut so that both fit
// in kNmeaNameLength: FUNCHAL2, PORTO SAN2; after a digit a hyphen keeps
// the suffix apart from the name's own number: PIER 4-2, not PIER 42.
inline NmeaName suffixed_name(const NmeaName& name, std::uint32_t suffix) {
  char digits[16];
  std::size_t count = 0;
  for (std::uint32_t rest = suffix; rest > 0 || count == 0; rest /= 10) {
    digits[count++] = static_cast<char>('0' + rest % 10);
  }
  const auto keep_room = [](NmeaName* kept, std::size_t room) {
    if (kept->length > kNmeaNameLength - room) {
      kept->length = static_cast<std::uint8_t>(kNmeaNameLength - room);
    }
    while (kept->length > 0 && kept->bytes[kept->length - 1] == ' ') --kept->length;
  };
  NmeaName suffixed = name;
  keep_room(&suffixed, count);
  const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  if (suffixed.length > 0 && is_digit(suffixed.bytes[suffixed.length - 1])) {
    keep_room(&suffixed, count + 1);
    if (suffixed.length > 0 && is_digit(suffixed.bytes[suffixed.length - 1])) {
      suffixed.bytes[suffixed.length++] = '-';
    }
  }
  while (count > 0) suffixed.bytes[suffixed.length++] = digits[--count];
  return suffixed;
}

// The names kept in the file, told apart regardless of case (a plotter may
// show them in capitals): an open-addressed table of fixed size, so that
// memory stays flat on any route. Once it holds kNmeaNamesKept names it
// takes no more, and every later named waypoint is named by its number,
// which is unique without it.
constexpr std::size_t kNmeaNameSlots = 1 << 14;             // 256 KiB
constexpr std::size_t kNmeaNamesKept = kNmeaNameSlots / 2;  // probes stay short
// A repeated name tries this many suffixes at most, then takes its number:
// a name WP repeated a thousand times reads as a WP number with every
// suffix from 1000 on.
constexpr std::uint32_t kNmeaSuffixTries = 100;

class NmeaNames {
 public:
  // The name a waypoint named `name` in a route file keeps, unique in the
  // file; false when it is to be named by its number instead.
  bool keep(std::string_view name, NmeaName* kept) {
    if (kept_ == kNmeaNamesKept) return false;
    const NmeaName shown = nmea_name_of(name);
    if (shown.length == 0 || reads_as_number_name(shown.view())) return false;
    Slot* slot = find(shown);
    if (slot == nullptr) return false;
    if (slot->name.length == 0) return take(slot, shown, kept);
    // Told apart by the next suffix that is free; the suffixes tried are
    // not tried again for this name.
    Slot& repeated = *slot;
    for (std::uint32_t tries = 0; tries < kNmeaSuffixTries; ++tries) {
      const NmeaName candidate = suffixed_name(shown, repeated.next_suffix++);
      if (reads_as_number_name(candidate.view())) continue;
      Slot* free = find(candidate);
      if (free == nullptr) return false;
      if (free->name.length == 0) return take(free, candidate, kept);
    }
    return false;
  }

 private:
  struct Slot {
    NmeaName name;  // empty: free
    std::uint32_t next_suffix = 2;
  };

  static std::uint64_t hash_of(const NmeaName& name) {
    std::uint64_t hash = 14695981039346656037u;  // FNV-1a
    for (const char c : name.view()) {
      hash ^= static_cast<unsigned char>(upper_ascii(c));
      hash *= 1099511628211u;
    }
    return hash;
  }

  static bool same(const NmeaName& a, const NmeaName& b) {
    if (a.length != b.length) return false;
    for (std::size_t i = 0; i < a.length; ++i) {
      if (upper_ascii(a.bytes[i]) != upper_ascii(b.bytes[i])) return false;
    }
    return true;
  }

  // The slot that holds `name`, or the free one where it would go; null
  // when it is not held and the table takes no more.
  Slot* find(const NmeaName& name) {
    std::size_t index = hash_of(name) & (kNmeaNameSlots - 1);
    while (slots_[index].name.length != 0) {
      if (same(slots_[index].name, name)) return &slots_[index];
      index = (index + 1) & (kNmeaNameSlots - 1);
    }
    return kept_ < kNmeaNamesKept ? &slots_[index] : nullptr;
  }

  bool take(Slot* slot, const NmeaName& name, NmeaName* kept) {
    slot->name = name;
    ++kept_;
    *kept = name;
    return true;
  }

  std::array<Slot, kNmeaNameSlots> slots_{};
  std::size_t kept_ = 0;
};

// A named waypoint of the route being written, as it waits for the route's
// $GPRTE sentences: its number in the file and its name.
struct NmeaNamedPoint {
  std::int64_t number;
  NmeaName name;
  char padding[5] = {};  // written to the spill file as set, not as it was
};
// Held in memory before the spill file takes the rest.
constexpr std::size_t kNmeaHeldNames = 1024;

// "WP" and a number, as append_nmea_name writes it: up to 21 characters.
struct NumberName {
  char bytes[32];
  std::size_t length;
  std::string_view view() const { return {bytes, length}; }
};
inline NumberName number_name(std::int64_t number) {
  TextLine line;
  append_nmea_name(&line, number);
  NumberName name{};
  std::memcpy(name.bytes, line.bytes, line.length);
  name.length = line.length;
  return name;
}

// ------------------------------------------------------------ writer --

class NmeaWriter : public PlannedWriter {
 public:
  using PlannedWriter::PlannedWriter;
  // Takes the route's turning points, and passes over the table's others.
  static constexpr bool kTurningPointsOnly = true;

  void write_header(RouteFile*) {}

  void begin_route(const RouteBegin&, RouteFile*) {
    first_ = next_;
    held_count_ = 0;
  }

  void add_point(const RoutePoint& point, PointText*, RouteFile* file) {
    if (!point.record.turning) return;
    const std::int64_t number = next_++;
    NmeaName name;
    const bool named =
        !point.record.name.empty() && names_.keep(point.record.name, &name);
    if (named) hold(NmeaNamedPoint{number, name}, file);
    TextLine body;
    append_text(&body, "GPWPL,");
    append_nmea_angle(&body, point.latitude, 2, 'N', 'S');
    append_char(&body, ',');
    append_nmea_angle(&body, point.longitude, 3, 'E', 'W');
    append_char(&body, ',');
    if (named) {
      append_text(&body, name.view());
    } else {
      append_nmea_name(&body, number);
    }
    TextLine line;
    append_sentence(&line, std::string_view(body.bytes, body.length));
    write_line(line, file);
  }

  // The route's waypoints, as many to a sentence as fit; the count of
  // sentences comes first in each, so they are counted before any is written.
  void end_route(const RouteBegin& route, RouteFile* file) {
    std::int64_t sentences = 1;
    for (std::int64_t counted = 0; counted != sentences;) {
      counted = sentences;
      sentences = write_route(route.number, counted, file, false);
    }
    write_route(route.number, sentences, file, true);
    spill_.clear(file);
  }

  void write_footer(RouteFile*) {}

 private:
  void hold(const NmeaNamedPoint& point, RouteFile* file) {
    if (held_count_ < kNmeaHeldNames) {
      held_[held_count_++] = point;
      return;
    }
    spill_.write(&point, sizeof point, file);
  }

  // Calls take(name) on the names of the route's waypoints, in order: the
  // named ones held, and the number of every other.
  template <typename Take>
  void each_route_name(RouteFile* file, Take&& take) {
    std::int64_t number = first_;
    const auto up_to = [&](const NmeaNamedPoint& named) {
      for (; number < named.number; ++number) take(number_name(number).view());
      take(named.name.view());
      number = named.number + 1;
    };
    for (std::size_t i = 0; i < held_count_; ++i) up_to(held_[i]);
    std::array<NmeaNamedPoint, kSpillChunk> chunk;
    spill_.replay(std::span<NmeaNamedPoint>(chunk), file,
                  [&](std::span<const NmeaNamedPoint> points) {
                    for (const NmeaNamedPoint& named : points) up_to(named);
                  });
    for (; number < next_; ++number) take(number_name(number).view());
  }

  // Writes the route in sentences that name `sentences` as their count (or
  // unless `written`, only counts them); returns how many it took. At least
  // one name a sentence, however long the head.
  std::int64_t write_route(std::int64_t route, std::int64_t sentences, RouteFile* file,
                           bool written) {
    std::int64_t sentence = 0;
    TextLine body;
    const auto finish = [&] {
      if (!written || body.length == 0) return;
      TextLine line;
      append_sentence(&line, std::string_view(body.bytes, body.length));
      write_line(line, file);
    };
    bool empty = true;  // the sentence being made names no waypoint yet
    each_route_name(file, [&](std::string_view name) {
      if (!empty && body.length + 1 + name.size() > kLongestSentenceBody) {
        finish();
        empty = true;
      }
      if (empty) {
        body.length = 0;
        append_text(&body, "GPRTE,");
        append_count(&body, sentences);
        append_char(&body, ',');
        append_count(&body, ++sentence);
        append_text(&body, ",c,");
        append_count(&body, route);
        empty = false;
      }
      append_char(&body, ',');
      append_text(&body, name);
    });
    if (!empty) finish();
    return sentence;
  }

  static constexpr std::size_t kSpillChunk = 1024;
  std::int64_t next_ = 1;   // the number of the next waypoint in the file
  std::int64_t first_ = 1;  // of the route being written
  NmeaNames names_;
  std::array<NmeaNamedPoint, kNmeaHeldNames> held_{};
  std::size_t held_count_ = 0;  // of the route being written
  SpillFile spill_;
};

}  // namespace gcnav::route_formats
