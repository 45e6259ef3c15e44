#include "arguments.h"

#include <getopt.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "notation.h"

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
  kGpx,
  kGeojson,
  kCsv,
  kLimit,
  kMeridians,
};

constexpr option kLongOptions[] = {
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {"strict", no_argument, nullptr, kStrict},
    {"angles", required_argument, nullptr, kAngles},
    {"every", required_argument, nullptr, kEvery},
    {"earth", required_argument, nullptr, kEarth},
    {"sailings", no_argument, nullptr, kSailings},
    {"gpx", required_argument, nullptr, kGpx},
    {"geojson", required_argument, nullptr, kGeojson},
    {"csv", required_argument, nullptr, kCsv},
    {"limit", required_argument, nullptr, kLimit},
    {"meridians", required_argument, nullptr, kMeridians},
    {nullptr, 0, nullptr, 0},
};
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

// An angle in degrees as --angles=degrees reads one, without a hemisphere
// letter, within (0, most]: for --limit below 90, and for --meridians up to
// 180 and no finer than a second of arc, as the table prints longitudes (a
// finer spacing would only list meridians that print alike).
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

// The same file named twice, or a route file that is also the input or the
// output, would be written over while it is read or written.
bool same_name(const char* a, const char* b) {
  return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

bool route_files_collide(const Settings& s, std::string* error) {
  const char* routes[] = {s.gpx_file, s.geojson_file, s.csv_file};
  for (std::size_t i = 0; i < std::size(routes); ++i) {
    for (std::size_t j = i + 1; j < std::size(routes); ++j) {
      if (same_name(routes[i], routes[j])) {
        *error = "route file '" + shown_name(routes[i]) + "' is named twice";
        return true;
      }
    }
    if (same_name(routes[i], s.input_file) || same_name(routes[i], s.output_file)) {
      *error =
          "route file '" + shown_name(routes[i]) + "' is also the input or the output";
      return true;
    }
  }
  return false;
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
std::string unknown_option(int argc, char** argv) {
  const std::string word = option_name(argc, argv);
  if (optopt == 0) return "unknown option '" + shown_name(word.c_str()) + "'";
  if (word.starts_with("--")) {
    return "option '" + shown_name(word.c_str()) + "' takes no value";
  }
  const char letter[] = {'-', static_cast<char>(optopt), '\0'};
  return "unknown option '" + shown_name(letter) + "'";
}

bool take_option(int code, const char* value, Settings* settings, std::string* error) {
  const std::string_view text = value != nullptr ? value : "";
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
      if (text == "sphere" || text == "wgs84") {
        settings->earth = text == "sphere" ? EarthModel::sphere : EarthModel::wgs84;
        return true;
      }
      *error = "--earth takes 'sphere' or 'wgs84', not '" + shown_name(value) + "'";
      return false;
    case kEvery:
      if (parse_interval(value, &settings->table_interval)) return true;
      *error = "--every takes a number of nautical miles from 0.01 up, not '" +
               shown_name(value) + "'";
      return false;
    case kLimit:
      if (parse_degrees(value, &settings->limit_degrees) && settings->limit_degrees > 0 &&
          settings->limit_degrees < kLimitBelow) {
        return true;
      }
      *error =
          "--limit takes a latitude in degrees over 0 and under 90, without N or S, not "
          "'" +
          shown_name(value) + "'";
      return false;
    case kMeridians:
      if (parse_degrees(value, &settings->meridian_degrees) &&
          settings->meridian_degrees >= kFinestMeridians &&
          settings->meridian_degrees <= kMostMeridians) {
        return true;
      }
      *error =
          "--meridians takes degrees of longitude from one second (0.0002778) up to 180, "
          "not '" +
          shown_name(value) + "'";
      return false;
    case kGpx:
    case kGeojson:
    case kCsv: {
      const char** file = code == kGpx       ? &settings->gpx_file
                          : code == kGeojson ? &settings->geojson_file
                                             : &settings->csv_file;
      if (text.empty()) {
        *error = "a route file needs a name";
        return false;
      }
      *file = value;
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

std::string shown_name(const char* name) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  for (const char* p = name; p != nullptr && *p != '\0'; ++p) {
    const auto byte = static_cast<unsigned char>(*p);
    if (byte == '\n') {
      shown += "\\n";
    } else if (byte == '\t') {
      shown += "\\t";
    } else if (byte == '\\') {
      shown += "\\\\";
    } else if (byte < 0x20 || byte == 0x7F) {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xF];
    } else {
      shown += static_cast<char>(byte);
    }
  }
  return shown;
}

Invocation parse_arguments(int argc, char** argv, Settings* settings,
                           std::string* error) {
  opterr = 0;
  optind = 0;  // a full reset, so that a second parse starts afresh
  bool help = false;
  bool version = false;
  bool every = false;
  for (;;) {
    const int code = getopt_long(argc, argv, kShortOptions, kLongOptions, nullptr);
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
    } else if (!take_option(code, optarg, settings, error)) {
      return Invocation::usage_error;
    }
    every = every || code == kEvery;
  }
  if (every && settings->meridian_degrees > 0) {
    *error =
        "--meridians and --every cannot go together: the table is either by meridians "
        "or by interval";
    return Invocation::usage_error;
  }
  if (help) return Invocation::help;
  if (version) return Invocation::version;

  const int file_names = argc - optind;
  if (file_names > kMostFileNames) {
    *error = "too many file names: '" + shown_name(argv[optind + kMostFileNames]) +
             "' is a third (at most INPUT and OUTPUT)";
    return Invocation::usage_error;
  }
  if (file_names >= 1) settings->input_file = argv[optind];
  if (file_names >= 2) settings->output_file = argv[optind + 1];
  if (route_files_collide(*settings, error)) return Invocation::usage_error;
  return Invocation::run;
}

}  // namespace gcnav
