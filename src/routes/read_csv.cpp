// CSV routes: a header row that names a latitude and a longitude column
// (`lat` or `latitude`, `lon`, `long`, `lng` or `longitude`, in any case),
// and optionally a `name` and a `route` column; then one waypoint a row, in
// decimal degrees (south and west negative). The rows make one voyage, or
// one per value of the `route` column, a new one each time the value
// changes. gcnav's own CSV (route,point,latitude,longitude,...) is such a
// file. Fields are separated by commas (or semicolons, or tabs, whichever
// the header row uses first) and may be quoted as RFC 4180 quotes them.
// Blank rows are skipped; other columns are ignored.
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "xml_routes.h"

namespace gcnav::route_input {
namespace {

// A row longer than this is not a route's: refused rather than held.
constexpr std::size_t kLongestRow = std::size_t{1} << 16;  // bytes
// Being the largest size_t, it also fails every `column < fields_.size()` test.
constexpr std::size_t kNoColumn = ~std::size_t{0};

enum class RowRead { row, ended, too_long, unreadable };

// Folds ASCII capitals only, so the bytes of other UTF-8 letters pass unchanged; " Lat " becomes
// "lat".
std::string lower_trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

char separator_of(std::string_view header) {
  for (const char c : header) {
    if (c == ',' || c == ';' || c == '\t') return c;
  }
  return ',';
}

// The fields of a row: quoted ones without their quotes, "" within one as ".
void split_row(std::string_view row, char separator, std::vector<std::string>* fields) {
  // There is one field from the start, so an empty row gives one empty field and a trailing
  // separator adds an empty last one. The row 7,"a,""b""" gives two fields: 7 and a,"b".
  fields->clear();
  fields->emplace_back();
  bool quoted = false;
  for (std::size_t i = 0; i < row.size(); ++i) {
    const char c = row[i];
    if (quoted) {
      // A doubled quote must be tested before a closing one; the extra step of i passes over its
      // second half.
      if (c == '"' && i + 1 < row.size() && row[i + 1] == '"') {
        fields->back().push_back('"');
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields->back().push_back(c);
      }
    } else if (c == '"') {
      // A quote opens quoting anywhere in a field, so ab"c,d" reads as abc,d. Quoting still open
      // at the end of the row simply ends there.
      quoted = true;
    } else if (c == separator) {
      fields->emplace_back();
    } else {
      fields->back().push_back(c);
    }
  }
}

struct Columns {
  std::size_t latitude = kNoColumn;
  std::size_t longitude = kNoColumn;
  std::size_t name = kNoColumn;
  std::size_t route = kNoColumn;
};

// When two columns match the same role, such as lat and latitude, the later one wins.
Columns columns_of(const std::vector<std::string>& header) {
  Columns columns;
  for (std::size_t i = 0; i < header.size(); ++i) {
    const std::string name = lower_trimmed(header[i]);
    if (name == "lat" || name == "latitude") columns.latitude = i;
    if (name == "lon" || name == "long" || name == "lng" || name == "longitude") {
      columns.longitude = i;
    }
    if (name == "name") columns.name = i;
    if (name == "route") columns.route = i;
  }
  return columns;
}

// Turns rows into events, one for each call of next(). A row that starts a route yields several
// events, so the later ones wait in pending_ while waypoint_ already holds the row's point. With
// two rows of route A and then two of B, the calls give route_begins, waypoint, waypoint,
// route_ends, route_begins, waypoint, waypoint, route_ends, input_ends. A refusal or the end is
// kept in state_, and further calls repeat it without reading on.
class CsvSource final : public RouteSource {
 public:
  CsvSource(std::FILE* in, InputPlace place) : in_(in), place_(place) {}

  InputFormat format() const override { return InputFormat::csv; }

  RouteEvent next() override {
    // The header is read at the first call, not in the constructor, so its errors come out as a
    // refused event.
    if (state_ == State::header && !read_header()) return refused();
    if (state_ == State::refused) return RouteEvent::refused;
    if (state_ == State::ended) return RouteEvent::input_ends;
    // Waiting events go out before another row is read, since reading one would overwrite the
    // waypoint they announce.
    if (pending_ != RouteEvent::input_ends) {
      const RouteEvent event = pending_;
      pending_ = RouteEvent::input_ends;
      if (event == RouteEvent::route_begins) {
        // The row that began the route is also its first waypoint, handed on at the next call.
        pending_ = RouteEvent::waypoint;
        return begin_route();
      }
      return event;
    }
    for (;;) {
      switch (read_row()) {
        case RowRead::unreadable:
          return refused();
        case RowRead::too_long:
          say("a row longer than 65536 bytes: not a route's");
          return refused();
        case RowRead::ended:
          if (points_ == 0) {
            say("no waypoints after the header row");
            return refused();
          }
          // The last route's end is reported now, and input_ends follows at the next call because
          // of the state set here.
          state_ = State::ended;
          return end_route() ? RouteEvent::route_ends : refused();
        case RowRead::row:
          break;
      }
      // A skipped blank row still counts as a line, so later messages keep the right line numbers.
      if (row_.find_first_not_of(" \t") == std::string::npos) continue;
      split_row(row_, separator_, &fields_);
      if (!read_waypoint()) return refused();
      // A row too short to reach the route column has an empty key, as do all rows when there is
      // no such column. Keys are compared exactly, case and blanks included.
      const std::string key =
          columns_.route != kNoColumn && columns_.route < fields_.size()
              ? fields_[columns_.route]
              : std::string();
      // Only the row before is compared: keys A, A, B, B, A, A make three routes, not two.
      if (points_ > 0 && key == route_key_) {
        ++points_;
        return RouteEvent::waypoint;
      }
      if (points_ > 0) {
        // The route before ends; this row begins the next one.
        if (!end_route()) return refused();
        route_key_ = key;
        // Two more events are due for this row: route_begins on the next call, then its waypoint.
        pending_ = RouteEvent::route_begins;
        return RouteEvent::route_ends;
      }
      route_key_ = key;
      pending_ = RouteEvent::waypoint;
      return begin_route();
    }
  }

 private:
  enum class State { header, rows, ended, refused };

  // Expects route_key_ to be set and the route's first row to be read already, which is why the
  // count starts at 1. Departure and speed stay zero, as CSV rows give none.
  RouteEvent begin_route() {
    route_ = RouteRead{};
    route_.name = waypoint_name(route_key_);
    route_.line = line_;
    points_ = 1;
    return RouteEvent::route_begins;
  }

  bool end_route() {
    if (points_ >= 2) return true;
    say_at(last_line_, "a route of one waypoint: a route needs two or more");
    return false;
  }

  RouteEvent refused() {
    state_ = State::refused;
    return RouteEvent::refused;
  }

  bool read_header() {
    const RowRead read = read_row();
    // read_row has already reported the read error, so nothing more is said.
    if (read == RowRead::unreadable) return false;
    if (read == RowRead::row) {
      std::string_view header(row_);
      // A byte-order mark left in place would become part of the first column's name and keep it
      // from matching.
      if (header.substr(0, 3) == "\xEF\xBB\xBF") header.remove_prefix(3);
      separator_ = separator_of(header);
      split_row(header, separator_, &fields_);
      columns_ = columns_of(fields_);
    }
    // An empty input or an overlong first row leaves columns_ unset and so ends up here too.
    if (columns_.latitude == kNoColumn || columns_.longitude == kNoColumn) {
      say_at(1,
             "the CSV header row names no latitude and longitude columns (lat or "
             "latitude, lon or longitude)");
      return false;
    }
    state_ = State::rows;
    return true;
  }

  bool read_waypoint() {
    // Built apart and copied to waypoint_ only once the position passes, so a refused row leaves
    // the waypoint before untouched. Fields that CSV lacks stay zero.
    WaypointRead point{};
    point.line = line_;
    const auto field = [this](std::size_t column) -> std::string_view {
      // A column the row does not reach, or one the header lacks, reads as empty text instead of
      // indexing past the fields.
      return column < fields_.size() ? std::string_view(fields_[column])
                                     : std::string_view();
    };
    std::string why;
    if (!check_position(field(columns_.latitude), field(columns_.longitude), &point,
                        &why)) {
      say(why);
      return false;
    }
    if (columns_.name != kNoColumn) point.name = waypoint_name(field(columns_.name));
    waypoint_ = point;
    last_line_ = line_;
    return true;
  }

  // The next row, without its line end; line_ is its line.
  RowRead read_row() {
    row_.clear();
    // next_line_ moves on only when a row is complete, so at the end of the input line_ is one
    // past the last row.
    line_ = next_line_;
    int c = 0;
    bool any = false;
    while ((c = std::getc(in_)) != EOF) {
      // Tells an unfinished last line from the end: "a\nb" and "a\nb\n" both give two rows, and
      // then ended.
      any = true;
      if (c == '\n') break;
      // Tested before the byte is added, so a row of exactly 65536 bytes passes if its newline
      // comes next; a carriage return counts towards the limit.
      if (row_.size() == kLongestRow) return RowRead::too_long;
      row_.push_back(static_cast<char>(c));
    }
    // getc returns EOF for an error as well as for the end, so a row cut short by a failed read is
    // not taken for the last one.
    if (c == EOF && std::ferror(in_) != 0) {
      std::fprintf(place_.messages, "gcnav: cannot read input file '%s': %s\n",
                   place_.input_name, std::strerror(errno != 0 ? errno : EIO));
      return RowRead::unreadable;
    }
    if (!any) return RowRead::ended;
    ++next_line_;
    if (!row_.empty() && row_.back() == '\r') row_.pop_back();
    return RowRead::row;
  }

  void say(std::string_view what) { say_at(line_, what); }
  void say_at(unsigned long line, std::string_view what) {
    // The text is a view that need not end in a null byte, hence the explicit length.
    std::fprintf(place_.messages, "gcnav: %s:%lu: error: %.*s\n", place_.input_name, line,
                 static_cast<int>(what.size()), what.data());
  }

  std::FILE* in_;
  InputPlace place_;
  State state_ = State::header;
  // input_ends can stand for "none" because the real end is reported from state_, not from here.
  RouteEvent pending_ = RouteEvent::input_ends;  // none
  char separator_ = ',';
  Columns columns_;
  std::string row_;
  std::vector<std::string> fields_;
  std::string route_key_;
  unsigned long line_ = 1;
  unsigned long next_line_ = 1;
  unsigned long last_line_ = 1;
  std::size_t points_ = 0;
};

}  // namespace

std::unique_ptr<RouteSource> csv_routes(std::FILE* in, InputPlace place) {
  return std::make_unique<CsvSource>(in, place);
}

// Applies the same header rules as CsvSource, without reading a stream. *names_points is set once
// a separator is found, even if the result is then false.
bool csv_header_names_position(std::string_view header, bool* names_points) {
  if (header.substr(0, 3) == "\xEF\xBB\xBF") header.remove_prefix(3);
  const char separator = separator_of(header);
  // separator_of answers with a comma when it finds nothing, so this search tells a real separator
  // from that default; a line of one field is not taken for CSV.
  if (header.find(separator) == std::string_view::npos) return false;
  std::vector<std::string> fields;
  split_row(header, separator, &fields);
  const Columns columns = columns_of(fields);
  *names_points = columns.name != kNoColumn;
  return columns.latitude != kNoColumn && columns.longitude != kNoColumn;
}

}  // namespace gcnav::route_input
