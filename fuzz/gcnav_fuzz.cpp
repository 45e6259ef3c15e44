// libFuzzer target: arbitrary bytes through a whole run of problems.
//
// The first byte of an input chooses how the run meets its user and which
// options it runs with (bits chosen so that the seeds "E" and "P" of
// run.sh stay plain runs):
//  - bit 0: clear prompts for every value, as at a terminal, set echoes every
//    problem, as a batch run into a file does (the program itself decides by
//    isatty on its output, which no memory stream is);
//  - bit 1: --strict;
//  - bit 3: --angles=degrees;
//  - bit 5: the input counts as typed at a terminal (a value with an error is
//    asked for again, the pause is any key);
//  - bit 7: --every=0.5 instead of 10 nautical miles;
//  - bit 6 clear: the second byte chooses further options (the seeds "E" and
//    "P" have bit 6 set):
//    - bit 0: --earth=wgs84;
//    - bit 1: --sailings;
//    - bits 2, 3, 4: --gpx, --geojson, --csv, into files of a temporary
//      directory, checked and removed after each run (see RouteCheck);
//    - bits 5 to 7: when not 0, --every from kIntervals;
//  - bits 2 and 4 both set (with bit 6 clear): a third byte chooses the
//    composite track, the table by meridian and the passage plan (see
//    choose_plan).
// The rest is the input stream, read from memory with fmemopen. Messages go
// to a stream that checks each is one line "gcnav: ..." of printable text,
// and keeps none. The output stream checks every byte written to it and
// keeps none, so a run costs no memory however long its report:
//  - every byte is printable ASCII, a tab, a newline or the degree sign 0xF8,
//    whatever NULs, control bytes or high bytes the input holds;
//  - no line grows beyond the longest line of the reports;
//  - in echo mode every line opens like one of the report's lines, and the
//    report ends with a whole line.
// Route files of a run that ended well are read back: each ends as its
// format ends, its lines hold only printable bytes, every GeoJSON position
// is a pair of numbers in nested arrays that close, every CSV row has its
// fields (six, and the passage plan's). Signal handlers stay libFuzzer's: gcnav's would
// end the process on libFuzzer's own alarm, hiding a hang. A breach aborts, and libFuzzer
// keeps the input that caused it. Crashes, leaks, hangs and undefined behaviour are the
// sanitizers' and libFuzzer's.
#include <signal.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "earth.h"
#include "loop.h"
#include "routes.h"

namespace {

// Longest line of a batch report: a waypoint line with five-figure degrees
// is under 100 bytes. At a terminal the prompts, which end in a tab and not
// a newline, share a line with the prompts and results after them: at most
// the four prompts of an inverse problem and a distance line, about 250.
constexpr std::size_t kLongestEchoLine = 160;
constexpr std::size_t kLongestPromptingLine = 512;
// A voyage's totals give its length whole in three units: a voyage of
// direct legs sails up to 1e307 nautical miles, three numbers of some 310
// digits.
constexpr std::string_view kVoyageLineStart = "Voyage of ";
constexpr std::size_t kLongestVoyageLine = 1024;

constexpr std::string_view kEchoLineStarts[] = {"Departure from:\t",
                                                "Heading of departure ",
                                                "Arrival at:\t",
                                                "Arrival at latitude  ",
                                                "Arrival at longitude ",
                                                "Distance ",
                                                "Heading of arrival   ",
                                                "(",
                                                "Rhumb line ",
                                                "Vertex ",
                                                "Composite track ",
                                                "Limit reached at ",
                                                "Limit left at    ",
                                                "Time on passage ",
                                                "Departure time   ",
                                                "Arrival time     ",
                                                "Voyage of "};

struct OutputCheck {
  gcnav::OutputMode mode;
  // Input typed at a terminal may be asked for again and again: its prompts
  // then share one line without end.
  bool unbounded_lines;
  char line[kLongestVoyageLine];
  std::size_t length;
};

[[noreturn]] void breach(const OutputCheck& check, const char* what) {
  std::fprintf(stderr, "gcnav_fuzz: %s in %s mode after \"%.*s\"\n", what,
               check.mode == gcnav::OutputMode::echo ? "echo" : "prompting",
               static_cast<int>(check.length), check.line);
  std::abort();
}

bool is_report_byte(unsigned char c) {
  return (c >= ' ' && c <= '~') || c == '\t' || c == '\n' || c == 0xF8;
}

void check_echo_line(const OutputCheck& check) {
  const std::string_view line(check.line, check.length);
  for (const std::string_view start : kEchoLineStarts) {
    if (line.substr(0, start.size()) == start) return;
  }
  breach(check, "a line of no form");
}

// Messages: whole lines, each opening with "gcnav: ", of printable bytes
// (UTF-8 degree signs and the input's own high bytes included) and tabs.
struct MessageCheck {
  char line[kLongestPromptingLine];
  std::size_t length;
};

[[noreturn]] void message_breach(const MessageCheck& check, const char* what) {
  std::fprintf(stderr, "gcnav_fuzz: %s in a message after \"%.*s\"\n", what,
               static_cast<int>(check.length), check.line);
  std::abort();
}

ssize_t check_message(void* cookie, const char* bytes, std::size_t size) {
  MessageCheck& check = *static_cast<MessageCheck*>(cookie);
  constexpr std::string_view kStart = "gcnav: ";
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '\n') {
      if (std::string_view(check.line, check.length).substr(0, kStart.size()) != kStart) {
        message_breach(check, "a message that is not gcnav's");
      }
      check.length = 0;
    } else if (c < ' ' || c == 0x7F) {
      message_breach(check, "a control character");
    } else if (check.length < kLongestPromptingLine) {
      check.line[check.length++] = static_cast<char>(c);
    }
  }
  return static_cast<ssize_t>(size);
}

ssize_t check_written(void* cookie, const char* bytes, std::size_t size) {
  OutputCheck& check = *static_cast<OutputCheck*>(cookie);
  const std::size_t most =
      check.mode == gcnav::OutputMode::echo ? kLongestEchoLine : kLongestPromptingLine;
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (!is_report_byte(c)) breach(check, "a byte that is no report's");
    const bool voyage_line =
        check.length >= kVoyageLineStart.size() &&
        std::string_view(check.line, kVoyageLineStart.size()) == kVoyageLineStart;
    const std::size_t longest = voyage_line ? kLongestVoyageLine : most;
    if (c == '\n') {
      if (check.mode == gcnav::OutputMode::echo) check_echo_line(check);
      check.length = 0;
    } else if (check.length >= longest) {
      if (!check.unbounded_lines) breach(check, "an overlong line");
      check.length = 0;
    } else {
      check.line[check.length++] = static_cast<char>(c);
    }
  }
  return static_cast<ssize_t>(size);
}

// ------------------------------------------------------------ route files --

// Table intervals in nautical miles, from the finest the report can afford
// in a fuzzing run to one longer than any track (index 0 leaves the first
// byte's choice).
constexpr double kIntervals[] = {0, 0.25, 1, 3.7, 60, 1000, 21600, 1e9};

// Longest line of a GPX or CSV file: a GPX point with a long distance run
// and a route number of many digits. (A GeoJSON feature is one line.)
constexpr std::size_t kLongestRouteLine = 512;

// A directory of its own for the route files of each run, made before the
// run and removed with them after it.
struct RouteDirectory {
  std::string path;
  std::string gpx, geojson, csv;
};

void make_route_directory(RouteDirectory* directory) {
  const char* tmpdir = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp") +
      "/gcnav_fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  *directory = {pattern, pattern + "/r.gpx", pattern + "/r.json", pattern + "/r.csv"};
}

void remove_route_directory(const RouteDirectory& directory) {
  for (const std::string* file : {&directory.gpx, &directory.geojson, &directory.csv}) {
    unlink(file->c_str());
  }
  if (rmdir(directory.path.c_str()) != 0) {
    std::fprintf(stderr, "gcnav_fuzz: a file left behind in %s\n",
                 directory.path.c_str());
    std::abort();
  }
}

[[noreturn]] void route_breach(const char* file, const char* what) {
  std::fprintf(stderr, "gcnav_fuzz: %s in route file %s\n", what, file);
  std::abort();
}

// GeoJSON's arrays and objects, byte by byte: each closes what opened last,
// and an array that holds no other is a position of two numbers.
class GeoJsonCheck {
 public:
  explicit GeoJsonCheck(const char* name) : name_(name) {}

  void geojson_byte(char c) {
    if (in_string_) {
      if (escaped_) {
        escaped_ = false;
      } else if (c == '\\') {
        escaped_ = true;
      } else if (c == '"') {
        in_string_ = false;
      }
      return;
    }
    switch (c) {
      case '"':
        in_string_ = true;
        note_time();
        break;
      case '[':
      case '{':
        if (depth_ > 0) inner_[depth_ - 1] = false;
        if (depth_ == kDeepest) route_breach(name_, "arrays nested too deep");
        opener_[depth_] = c;
        inner_[depth_] = c == '[';
        commas_[depth_] = 0;
        filled_[depth_] = false;
        times_[depth_] = false;
        ++depth_;
        break;
      case ']':
      case '}':
        if (depth_ == 0 || opener_[depth_ - 1] != (c == ']' ? '[' : '{')) {
          route_breach(name_, "a bracket that closes nothing");
        }
        --depth_;
        // An array of no arrays is a position, two numbers, or else empty
        // (a collection of no features).
        if (c == ']' && inner_[depth_] && filled_[depth_] && !times_[depth_] &&
            commas_[depth_] != 1) {
          route_breach(name_, "a position that is not a pair");
        }
        break;
      case ',':
        if (depth_ > 0) ++commas_[depth_ - 1];
        break;
      case ' ':
      case '\n':
        break;
      default:
        if (c == 'n' || c == 'u' || c == 'l') {
          note_time();
          break;
        }
        if (depth_ > 0 && inner_[depth_ - 1] && times_[depth_ - 1]) {
          route_breach(name_, "a number among times");
        }
        if (depth_ > 0 && inner_[depth_ - 1] &&
            !(c == '-' || c == '.' || c == 'e' || c == '+' || (c >= '0' && c <= '9'))) {
          route_breach(name_, "a position with more than numbers");
        }
        if (depth_ > 0) filled_[depth_ - 1] = true;
    }
  }

  bool closed() const { return depth_ == 0 && !in_string_; }

 private:
  // A string or null in an array of no arrays: the array is coordTimes, the
  // times of the positions (strings, or null past the calendar), never a
  // position with a number before it.
  void note_time() {
    if (depth_ == 0 || !inner_[depth_ - 1]) return;
    if (filled_[depth_ - 1] && !times_[depth_ - 1]) {
      route_breach(name_, "a position with more than numbers");
    }
    times_[depth_ - 1] = true;
    filled_[depth_ - 1] = true;
  }

  static constexpr int kDeepest = 8;
  const char* name_;
  char opener_[kDeepest] = {};
  bool inner_[kDeepest] = {};
  int commas_[kDeepest] = {};
  bool filled_[kDeepest] = {};
  bool times_[kDeepest] = {};
  int depth_ = 0;
  bool in_string_ = false;
  bool escaped_ = false;
};

using gcnav::RouteFormat;

// The CSV's columns: six, and the passage plan's elapsed time and ETA.
struct CsvColumns {
  std::size_t commas = 5;
  std::string header = "route,point,latitude,longitude,distance_nm,heading\r";
};
CsvColumns csv_columns;

void expect_csv_columns(const gcnav::PassagePlan& plan) {
  csv_columns = CsvColumns{};
  csv_columns.header.pop_back();
  if (plan.speed_knots > 0) {
    ++csv_columns.commas;
    csv_columns.header += ",elapsed_h";
  }
  if (plan.dated) {
    ++csv_columns.commas;
    csv_columns.header += ",eta";
  }
  csv_columns.header += '\r';
}

void check_route_line(const char* name, RouteFormat format, std::string_view line,
                      bool first) {
  if (format == RouteFormat::csv) {
    if (line.empty() || line.back() != '\r') route_breach(name, "a row without CR LF");
    std::size_t commas = 0;
    for (const char c : line) commas += c == ',' ? 1 : 0;
    if (commas != csv_columns.commas) route_breach(name, "a row without its fields");
    if (first && line != csv_columns.header) route_breach(name, "no header");
  }
}

// Reads the file back in blocks, keeping no more than a line.
void check_route_file(const char* name, RouteFormat format) {
  std::FILE* file = std::fopen(name, "rb");
  if (file == nullptr) route_breach(name, "a file that is not there");
  static char line[kLongestRouteLine];
  std::size_t length = 0;
  std::string_view last;
  bool first = true;
  GeoJsonCheck arrays(name);
  char block[1 << 14];
  for (std::size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;) {
    for (std::size_t i = 0; i < got; ++i) {
      const char c = block[i];
      const auto byte = static_cast<unsigned char>(c);
      if (format == RouteFormat::geojson) arrays.geojson_byte(c);
      if (c == '\n') {
        check_route_line(name, format, std::string_view(line, length), first);
        first = false;
        last = std::string_view(line, length);
        length = 0;
        continue;
      }
      if (byte < ' ' && c != '\r') route_breach(name, "a control character");
      if (length == kLongestRouteLine) {
        if (format != RouteFormat::geojson) route_breach(name, "an overlong line");
        continue;
      }
      line[length++] = c;
    }
  }
  std::fclose(file);
  if (length != 0) route_breach(name, "a file that ends inside a line");
  if (format == RouteFormat::gpx && last != "</gpx>") route_breach(name, "no end");
  if (format == RouteFormat::geojson && (last != "]}" || !arrays.closed())) {
    route_breach(name, "no end");
  }
}

// Route files named by the second byte, or none.
void choose_routes(std::uint8_t choice, const RouteDirectory& directory,
                   gcnav::Settings* settings) {
  gcnav::RouteFiles& files = settings->route_files;
  if ((choice & 4) != 0)
    files[static_cast<std::size_t>(RouteFormat::gpx)] = directory.gpx.c_str();
  if ((choice & 8) != 0) {
    files[static_cast<std::size_t>(RouteFormat::geojson)] = directory.geojson.c_str();
  }
  if ((choice & 16) != 0)
    files[static_cast<std::size_t>(RouteFormat::csv)] = directory.csv.c_str();
}

bool names_routes(std::uint8_t choice) { return (choice & (4 | 8 | 16)) != 0; }

// --limit, --meridians, --speed, --depart and --voyage by the third byte;
// the speed and the departure are read as the command line reads them.
void choose_plan(std::uint8_t plan, gcnav::Settings* settings) {
  constexpr double kLimits[] = {20, 40, 44, 62.25};  // degrees
  constexpr double kMeridians[] = {0.5, 5, 10, 45};  // degrees
  constexpr const char* kDepartures[] = {"2027-11-14T09:00Z", "9999-12-20T23:00-05:00"};
  std::string error;
  if ((plan & 1) != 0) settings->limit_degrees = kLimits[(plan >> 1) & 3];
  if ((plan & 8) != 0) settings->meridian_degrees = kMeridians[(plan >> 4) & 3];
  if ((plan & 64) != 0) {
    if (!gcnav::take_speed("6.5", &settings->passage.speed_knots, &error)) std::abort();
    if ((plan & 128) != 0) {
      settings->passage.dated = true;
      if (!gcnav::take_departure(kDepartures[(plan >> 4) & 1],
                                 &settings->passage.departure_minutes, &error)) {
        std::abort();
      }
    }
  }
  settings->voyage = (plan & 4) != 0 && (plan & 2) != 0;
}

// gcnav's handlers of the signals that end a run, set when the route files
// open, give way to libFuzzer's again.
struct SignalDispositions {
  struct sigaction actions[NSIG];
};

void save_signals(SignalDispositions* saved) {
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    sigaction(signal_number, nullptr, &saved->actions[signal_number]);
  }
}

void restore_signals(const SignalDispositions& saved) {
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (signal_number == SIGKILL || signal_number == SIGSTOP) continue;
    sigaction(signal_number, &saved.actions[signal_number], nullptr);
  }
}

void check_routes(const gcnav::Settings& settings) {
  for (std::size_t format = 0; format < gcnav::kRouteFormats; ++format) {
    const char* name = settings.route_files[format];
    if (name != nullptr) check_route_file(name, static_cast<RouteFormat>(format));
  }
}

// An input without bytes is read from an empty file; fmemopen wants at least
// one byte.
std::FILE* open_input(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return std::fopen("/dev/null", "r");
  return fmemopen(const_cast<std::uint8_t*>(data), size, "r");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static OutputCheck check;
  static MessageCheck messages_check;
  const std::uint8_t choice = data[0];
  check.mode = (choice & 1) == 0 ? gcnav::OutputMode::prompting : gcnav::OutputMode::echo;
  check.length = 0;
  check.unbounded_lines = (choice & 32) != 0;
  messages_check.length = 0;

  gcnav::Settings settings;
  settings.strict = (choice & 2) != 0;
  settings.angles =
      (choice & 8) != 0 ? gcnav::AngleNotation::degrees : gcnav::AngleNotation::dotted;
  if ((choice & 128) != 0) settings.table_interval = 0.5;
  std::size_t options = 1;
  static RouteDirectory directory;
  bool routes_wanted = false;
  if ((choice & 64) == 0 && size > 1) {
    const std::uint8_t more = data[options++];
    if ((more & 1) != 0 && !gcnav::earth_named("wgs84", &settings.earth)) std::abort();
    settings.sailings = (more & 2) != 0;
    if ((more >> 5) != 0) settings.table_interval = kIntervals[more >> 5];
    // A third byte, where the first holds both 4 and 16 (no seed of a plain
    // or a route run does), chooses the composite track, the table by
    // meridian and the passage plan.
    if ((choice & (4 | 16)) == (4 | 16) && size > options) {
      choose_plan(data[options++], &settings);
    }
    expect_csv_columns(settings.passage);
    routes_wanted = names_routes(more);
    if (routes_wanted) {
      make_route_directory(&directory);
      choose_routes(more, directory, &settings);
    }
  }
  static SignalDispositions libfuzzer_signals;
  gcnav::Routes* routes = nullptr;
  if (routes_wanted) {
    save_signals(&libfuzzer_signals);
    if (!gcnav::open_routes(settings.route_files, &routes, settings)) std::abort();
    restore_signals(libfuzzer_signals);
  }

  std::FILE* in = open_input(data + options, size - options);
  std::FILE* out = fopencookie(&check, "w", {nullptr, check_written, nullptr, nullptr});
  std::FILE* messages =
      fopencookie(&messages_check, "w", {nullptr, check_message, nullptr, nullptr});
  if (in == nullptr || out == nullptr || messages == nullptr) std::abort();

  gcnav::Reader reader = gcnav::reader_for(settings, in, out, check.mode, nullptr);
  reader.input_is_terminal = (choice & 32) != 0;
  reader.messages = messages;
  const gcnav::ReadStatus end = gcnav::solve_problems_by(&reader, settings, routes);
  const bool ended_well = end == gcnav::ReadStatus::run_ends;
  if (routes_wanted) {
    const bool kept = gcnav::close_routes(routes, ended_well);
    restore_signals(libfuzzer_signals);
    if (kept) check_routes(settings);
    // Removing the directory fails if a temporary file was left in it.
    remove_route_directory(directory);
  }
  std::fclose(in);
  std::fclose(out);
  std::fclose(messages);
  if (check.mode == gcnav::OutputMode::echo && check.length != 0) {
    breach(check, "a report that ends inside a line");
  }
  if (messages_check.length != 0) message_breach(messages_check, "an unfinished message");
  return 0;
}
