#include "arguments.h"

#include <getopt.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "earth.h"
#include "notation.h"
#include "route_formats.h"

namespace gcnav {
namespace {

constexpr int kMostFileNames = 2;
// A finer table would only repeat positions that print alike, and without a
// floor a tiny interval would never run the length of a track.
constexpr double kFinestTableInterval = 0.01;  // nautical miles, 18.52 m

enum OptionCode : int {
  kHelp = 'h',
  kVersion = 256,
  kStrict,
  kAngles,
  kEvery,
  kEarth,
  kSailings,
  kLimit,
  kMeridians,
  kSpeed,
  kDepart,
  kVoyage,
  kLegs,
  kCurrent,
  kFrom,
  // A route file's option is this plus the number of its RouteFormat.
  kRouteFile = 1024,
};

constexpr int route_option(RouteFormat format) {
  return kRouteFile + static_cast<int>(format);
}

bool is_route_option(int code) {
  return code >= kRouteFile && code < kRouteFile + static_cast<int>(kRouteFormats);
}

// The options before the route files' and after them; the route files' come
// from their formats' rows (route_formats.h).
constexpr option kOptionsBeforeRoutes[] = {
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {"strict", no_argument, nullptr, kStrict},
    {"angles", required_argument, nullptr, kAngles},
    {"every", required_argument, nullptr, kEvery},
    {"earth", required_argument, nullptr, kEarth},
    {"sailings", no_argument, nullptr, kSailings},
};
constexpr option kOptionsAfterRoutes[] = {
    {"limit", required_argument, nullptr, kLimit},
    {"meridians", required_argument, nullptr, kMeridians},
    {"speed", required_argument, nullptr, kSpeed},
    {"depart", required_argument, nullptr, kDepart},
    {"voyage", no_argument, nullptr, kVoyage},
    {"legs", required_argument, nullptr, kLegs},
    {"current", required_argument, nullptr, kCurrent},
    {"from", required_argument, nullptr, kFrom},
};
constexpr std::size_t kOptionCount =
    std::size(kOptionsBeforeRoutes) + kRouteFormats + std::size(kOptionsAfterRoutes);

// getopt_long's table: the options, then the row of zeros that ends it.
constexpr std::array<option, kOptionCount + 1> long_option_table() {
  std::array<option, kOptionCount + 1> table{};
  std::size_t next = 0;
  for (const option& row : kOptionsBeforeRoutes) table[next++] = row;
  for (const RouteFormatRow& format : kRouteFormatRows) {
    table[next++] = {format.option, required_argument, nullptr,
                     route_option(format.format)};
  }
  for (const option& row : kOptionsAfterRoutes) table[next++] = row;
  table[next] = {nullptr, 0, nullptr, 0};
  return table;
}
constexpr std::array<option, kOptionCount + 1> kLongOptions = long_option_table();
// "+": the first file name ends the options, so that "gcnav in -x" still
// writes to a file called -x; ":" reports a missing value apart.
constexpr char kShortOptions[] = "+:h";

bool parse_interval(const char* text, double* miles) {
  const char* const last = text + std::strlen(text);
  double value = 0;
  const auto [end, error] = std::from_chars(text, last, value);
  if (error != std::errc{} || end != last || !std::isfinite(value) ||
      !(value >= kFinestTableInterval)) {
    return false;
  }
  *miles = value;
  return true;
}

// The angles of options are read in the run's notation, as the input's
// angles are, without a sign or a hemisphere letter: --limit=40.30 is
// 40 deg 30' in the dotted notation, 40.3 degrees with --angles=degrees. They
// lie within (0, most]: for --limit below 90, and for --meridians up to 180
// and no finer than a second of arc, as the table prints longitudes (a finer
// spacing would only list meridians that print alike).
constexpr double kLimitBelow = 90.0;      // degrees
constexpr double kMostMeridians = 180.0;  // degrees
constexpr double kFinestMeridians = 1.0 / 3600;

bool parse_degrees(const char* text, double* degrees) {
  const DegreesReading reading =
      read_degrees(text, std::strlen(text), AngleKind::heading);
  if (reading.form != DegreesForm::angle || !std::isfinite(reading.degrees)) return false;
  *degrees = reading.degrees;
  return true;
}

// dd.mm.ss as a value line reads it, refusing everything a value line would
// be warned about, any sign or letter, and a line end (where a value line
// would end).
bool parse_dotted(const char* text, double* degrees) {
  if (!(*text >= '0' && *text <= '9') || std::strchr(text, '\n') != nullptr) return false;
  const DottedReading reading = read_dotted(text, AngleKind::heading);
  const DottedGrammar grammar =
      dotted_grammar(text, std::strlen(text), AngleKind::heading);
  const auto below_sixty = [](int part) { return part < kMinutesPerDegree; };
  const bool plain = grammar.departure == DottedDeparture::none && grammar.letter == 0 &&
                     !reading.saturated && !reading.decimal_minutes &&
                     reading.foreign_letter == 0 && below_sixty(reading.angle.minutes) &&
                     below_sixty(reading.angle.seconds);
  if (!plain) return false;
  *degrees = static_cast<double>(dms_to_degrees(reading.angle));
  return true;
}

bool parse_option_angle(const char* text, AngleNotation notation, double* degrees) {
  return notation == AngleNotation::degrees ? parse_degrees(text, degrees)
                                            : parse_dotted(text, degrees);
}

// How the run's notation writes the angle of an option.
const char* option_form(AngleNotation notation) {
  return notation == AngleNotation::degrees
             ? "in degrees as --angles=degrees reads them (40.5 or 40 30)"
             : "in dd.mm.ss (40.30 is 40\u00b030', and --angles=degrees takes decimal "
               "degrees)";
}

// The texts of the options that hold angles, read once the notation is known.
struct AngleTexts {
  const char* limit = nullptr;
  const char* meridians = nullptr;
  const char* current = nullptr;
};

// --current=SET/DRIFT: the set an angle of a turn in the run's notation, the
// drift in knots from 0 up to the fastest speed.
constexpr char kCurrentSeparator = '/';

bool take_current(const char* text, AngleNotation notation, Current* current,
                  std::string* error) {
  const std::string value(text);
  const std::size_t slash = value.find(kCurrentSeparator);
  const std::string shown = "'" + shown_name(text) + "'";
  double set = 0;
  if (slash == std::string::npos ||
      !parse_option_angle(value.substr(0, slash).c_str(), notation, &set)) {
    *error = std::string(
                 "--current takes SET/DRIFT, the set (where the stream flows "
                 "to) ") +
             option_form(notation) + " and the drift in knots, as 185/3, not " + shown;
    return false;
  }
  if (!(set >= 0 && set <= kDegreesPerTurn)) {
    *error = "--current: the set of " + shown + " lies outside a turn (0 to 360 degrees)";
    return false;
  }
  const char* const first = text + slash + 1;
  const char* const last = text + value.size();
  double drift = 0;
  const auto [end, failure] = std::from_chars(first, last, drift);
  if (failure != std::errc{} || end != last || first == last || !std::isfinite(drift)) {
    *error =
        "--current takes the drift after the '/' in knots, a number from 0 up "
        "to 1000000, not " +
        shown;
    return false;
  }
  if (drift < 0) {
    *error = "--current: the drift of " + shown +
             " is negative: give the set as the direction the stream flows to, and "
             "the drift in knots from 0";
    return false;
  }
  if (!(drift <= kFastestKnots)) {
    *error =
        "--current takes the drift after the '/' in knots, a number from 0 up "
        "to 1000000, not " +
        shown;
    return false;
  }
  current->given = true;
  current->set = wrap_turn(static_cast<double>(degrees_to_radians(set)));
  current->drift_knots = drift == 0 ? 0 : drift;
  return true;
}

bool take_angles(const AngleTexts& texts, Settings* settings, std::string* error) {
  if (texts.limit != nullptr &&
      !(parse_option_angle(texts.limit, settings->angles, &settings->limit_degrees) &&
        settings->limit_degrees > 0 && settings->limit_degrees < kLimitBelow)) {
    *error =
        std::string("--limit takes a latitude over 0 and under 90, without N or S, ") +
        option_form(settings->angles) + ", not '" + shown_name(texts.limit) + "'";
    return false;
  }
  if (texts.meridians != nullptr &&
      !(parse_option_angle(texts.meridians, settings->angles,
                           &settings->meridian_degrees) &&
        settings->meridian_degrees >= kFinestMeridians &&
        settings->meridian_degrees <= kMostMeridians)) {
    *error = std::string(
                 "--meridians takes degrees of longitude from one second up to "
                 "180, ") +
             option_form(settings->angles) + ", not '" + shown_name(texts.meridians) +
             "'";
    return false;
  }
  return texts.current == nullptr ||
         take_current(texts.current, settings->angles, &settings->current, error);
}

// The names of the earths, as a message lists them: 'sphere' or 'wgs84'.
std::string earth_names() {
  std::string names;
  for (std::size_t row = 0; row < kEarths; ++row) {
    if (row > 0) names += row + 1 == kEarths ? " or " : ", ";
    names += "'";
    names += kEarthRows[row].name;
    names += "'";
  }
  return names;
}

std::string option_name(int argc, char** argv) {
  // getopt_long leaves optind past the word that held the bad option.
  const int index = optind - 1;
  if (index > 0 && index < argc) {
    const std::string_view word = argv[index];
    return std::string(word.substr(0, word.find('=')));
  }
  return "?";
}

// getopt_long answers '?' for an unknown long option (optopt 0), an unknown
// short one (optopt the letter) and a value given to an option that takes
// none (optopt its code).
// The long options a shortened "--name" could mean, in the order of the
// table, when it is no option's whole name.
std::vector<std::string_view> meanings_of(std::string_view word) {
  std::vector<std::string_view> meanings;
  if (!word.starts_with("--")) return meanings;
  const std::string_view name = word.substr(2);
  for (const option& known : kLongOptions) {
    if (known.name == nullptr) break;
    const std::string_view full = known.name;
    if (full == name) return {};
    if (full.starts_with(name)) meanings.push_back(full);
  }
  return meanings;
}

// "option '--s' is ambiguous: it could be '--strict' or '--sailings'".
std::string ambiguous_option(const std::string& word,
                             const std::vector<std::string_view>& meanings) {
  std::string text =
      "option '" + shown_name(word.c_str()) + "' is ambiguous: it could be ";
  for (std::size_t i = 0; i < meanings.size(); ++i) {
    if (i > 0) text += i + 1 == meanings.size() ? " or " : ", ";
    text += "'--";
    text += meanings[i];
    text += "'";
  }
  return text;
}

std::string unknown_option(int argc, char** argv) {
  const std::string word = option_name(argc, argv);
  if (optopt == 0) {
    const std::vector<std::string_view> meanings = meanings_of(word);
    if (meanings.size() > 1) return ambiguous_option(word, meanings);
    return "unknown option '" + shown_name(word.c_str()) + "'";
  }
  if (word.starts_with("--")) {
    return "option '" + shown_name(word.c_str()) + "' takes no value";
  }
  const char letter[] = {'-', static_cast<char>(optopt), '\0'};
  return "unknown option '" + shown_name(letter) + "'";
}

// The name of a long option by its code.
const char* long_name(int code) {
  for (const option& known : kLongOptions) {
    if (known.name != nullptr && known.val == code) return known.name;
  }
  return "?";
}

// A route file is named only as "--gpx=FILE": "--gpx passage.txt" would
// otherwise take the problems' file for the route and replace it.
bool value_joined(int argc, char** argv, const char* value) {
  const int index = optind - 1;
  return index <= 0 || index >= argc || value != argv[index];
}

bool take_option(int code, const char* value, Settings* settings, AngleTexts* angles,
                 std::string* error) {
  const std::string_view text = value != nullptr ? value : "";
  if (is_route_option(code)) {
    if (text.empty()) {
      *error = "a route file needs a name";
      return false;
    }
    const auto format = static_cast<std::size_t>(code - kRouteFile);
    const char*& file = settings->route_files[format];
    if (file != nullptr) {
      *error = std::string("option '--") + long_name(code) + "' given twice ('" +
               shown_name(file) + "' and '" + shown_name(value) +
               "'): a run writes one " + std::string(kRouteFormatRows[format].name) +
               " file";
      return false;
    }
    file = value;
    return true;
  }
  switch (code) {
    case kStrict:
      settings->strict = true;
      return true;
    case kSailings:
      settings->sailings = true;
      return true;
    case kAngles:
      if (text == "dotted" || text == "degrees") {
        settings->angles =
            text == "dotted" ? AngleNotation::dotted : AngleNotation::degrees;
        return true;
      }
      *error = "--angles takes 'dotted' or 'degrees', not '" + shown_name(value) + "'";
      return false;
    case kEarth:
      if (earth_named(text, &settings->earth)) return true;
      *error = "--earth takes " + earth_names() + ", not '" + shown_name(value) + "'";
      return false;
    case kEvery:
      if (parse_interval(value, &settings->table_interval)) return true;
      *error = "--every takes a number of nautical miles from 0.01 up, not '" +
               shown_name(value) + "'";
      return false;
    case kLimit:
      angles->limit = value;
      return true;
    case kMeridians:
      angles->meridians = value;
      return true;
    case kCurrent:
      angles->current = value;
      return true;
    case kSpeed:
      return take_speed(value, &settings->passage.speed_knots, error);
    case kDepart:
      settings->passage.dated = true;
      return take_departure(value, &settings->passage.departure_minutes, error);
    case kVoyage:
      settings->voyage = true;
      return true;
    case kLegs:
      if (text == "great-circle" || text == "rhumb") {
        settings->legs = text == "rhumb" ? LegGeometry::rhumb : LegGeometry::great_circle;
        return true;
      }
      *error = "--legs takes 'great-circle' or 'rhumb', not '" + shown_name(value) + "'";
      return false;
    case kFrom:
      if (route_input::input_format_named(text, &settings->input_format)) {
        settings->input_format_forced = true;
        return true;
      }
      *error =
          "--from takes 'line', 'gpx', 'rtz' or 'csv', not '" + shown_name(value) + "'";
      return false;
    default:
      return false;
  }
}

}  // namespace

Invocation parse_arguments(int argc, char** argv, Settings* settings,
                           std::string* error) {
  opterr = 0;
  optind = 0;  // a full reset, so that a second parse starts afresh
  bool help = false;
  bool version = false;
  bool every = false;
  AngleTexts angles;
  for (;;) {
    const int code = getopt_long(argc, argv, kShortOptions, kLongOptions.data(), nullptr);
    if (code == -1) break;
    if (code == kHelp) {
      help = true;
    } else if (code == kVersion) {
      version = true;
    } else if (code == '?') {
      *error = unknown_option(argc, argv);
      return Invocation::usage_error;
    } else if (code == ':') {
      *error =
          "option '" + shown_name(option_name(argc, argv).c_str()) + "' needs a value";
      return Invocation::usage_error;
    } else if (is_route_option(code) && !value_joined(argc, argv, optarg)) {
      const std::string name = long_name(code);
      *error = "option '--" + name + "' takes its file only as '--" + name +
               "=FILE', not '--" + name + " " + shown_name(optarg) + "'";
      return Invocation::usage_error;
    } else if (!take_option(code, optarg, settings, &angles, error)) {
      return Invocation::usage_error;
    }
    every = every || code == kEvery;
  }
  if (!take_angles(angles, settings, error)) return Invocation::usage_error;
  if (every && settings->meridian_degrees > 0) {
    *error =
        "--meridians and --every cannot go together: the table is either by meridians "
        "or by interval";
    return Invocation::usage_error;
  }
  if (help) return Invocation::help;
  if (version) return Invocation::version;
  if (settings->passage.dated && !(settings->passage.speed_knots > 0)) {
    *error = "--depart needs --speed: the times follow from the speed";
    return Invocation::usage_error;
  }
  if (settings->current.given && !(settings->passage.speed_knots > 0)) {
    *error =
        "--current needs --speed, the speed through the water: the course to "
        "steer and the speed made good follow from it";
    return Invocation::usage_error;
  }

  const int file_names = argc - optind;
  if (file_names > kMostFileNames) {
    *error = "too many file names: '" + shown_name(argv[optind + kMostFileNames]) +
             "' is a third (at most INPUT and OUTPUT)";
    return Invocation::usage_error;
  }
  if (file_names >= 1) settings->input_file = argv[optind];
  if (file_names >= 2) settings->output_file = argv[optind + 1];
  return Invocation::run;
}

std::vector<std::string_view> long_option_names() {
  std::vector<std::string_view> names;
  for (const option& known : kLongOptions) {
    if (known.name != nullptr) names.emplace_back(known.name);
  }
  return names;
}

}  // namespace gcnav
