// Seeded random problems for the comparison with GeographicLib, in whole
// seconds of arc as a user types them, grouped by the region of the sphere or
// of the formulas that each group exercises on purpose; and the log of the
// comparisons that fail, each named with its problem.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace oracle {

inline constexpr long kSecondsToPole = 90L * 3600;     // a latitude's limit
inline constexpr long kSecondsHalfTurn = 180L * 3600;  // a longitude's limit
inline constexpr long kSecondsTurn = 360L * 3600;      // a heading's turn
inline constexpr long kFlatLimitSeconds = 102;         // 0.0005 rad ~ 1.7 nm
inline constexpr double kRadiansPerSecond = 3.14159265358979323846 / 648000;

// One problem as typed: angles in whole seconds of arc, north, east and
// clockwise positive; the distance as the text of a number of nautical miles.
struct Problem {
  const char* region;
  bool direct;
  long lat1, lon1;
  long heading;          // direct
  std::string distance;  // direct
  long lat2, lon2;       // inverse
};

// "dd.mm.ss" with a leading minus for a negative angle, as the reader takes it.
inline std::string dms_text(long seconds) {
  const long magnitude = seconds < 0 ? -seconds : seconds;
  char text[32];
  std::snprintf(text, sizeof text, "%s%ld.%ld.%ld", seconds < 0 ? "-" : "",
                magnitude / 3600, magnitude / 60 % 60, magnitude % 60);
  return text;
}

inline std::string problem_text(const Problem& p) {
  std::string text = dms_text(p.lat1) + "\n" + dms_text(p.lon1) + "\n";
  if (p.direct) return text + dms_text(p.heading) + "\n" + p.distance + "\n";
  // The spare line after an inverse problem is the pause before its table.
  return text + "\n" + dms_text(p.lat2) + "\n" + dms_text(p.lon2) + "\n\n";
}

// The problem as typed, on one line ("|" for each newline), for a message.
inline std::string shown(const Problem& p) {
  std::string text;
  for (const char c : problem_text(p)) text += c == '\n' ? '|' : c;
  return text;
}

// The failures of one comparison: every one counted, the first `reported`
// described with the problem that shows it.
class FailureLog {
 public:
  explicit FailureLog(long reported) : reported_(reported) {}

  // Counts one failure; true when it is still to be described.
  bool count() { return ++failures_ <= reported_; }

  void fail(const Problem& p, const std::string& what) {
    if (!count()) return;
    ADD_FAILURE() << what << " (" << p.region << ")\n  problem: " << shown(p);
  }

  long failures() const { return failures_; }

 private:
  long reported_;
  long failures_ = 0;
};

class Cases {
 public:
  explicit Cases(std::uint64_t seed) : random_(seed) {}

  double uniform() { return static_cast<double>(random_() >> 11) * 0x1p-53; }
  long integer(long low, long high) {  // inclusive
    return low +
           static_cast<long>(random_() % static_cast<std::uint64_t>(high - low + 1));
  }
  bool chance(double p) { return uniform() < p; }

  // Uniform over the sphere's area.
  long any_latitude() {
    const double latitude = std::asin(2 * uniform() - 1) / kRadiansPerSecond;
    return std::lround(latitude);
  }
  long any_longitude() { return integer(-kSecondsHalfTurn, kSecondsHalfTurn); }
  long any_heading() { return integer(0, kSecondsTurn - 1); }
  long clamp_latitude(long lat) {
    return lat > kSecondsToPole ? kSecondsToPole
                                : (lat < -kSecondsToPole ? -kSecondsToPole : lat);
  }
  // A longitude brought back into [-180, 180] degrees, as a user types it.
  static long wrap_longitude(long lon) {
    while (lon > kSecondsHalfTurn) lon -= kSecondsTurn;
    while (lon < -kSecondsHalfTurn) lon += kSecondsTurn;
    return lon;
  }
  static std::string miles(double nm, int decimals = 3) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, nm);
    return text;
  }

  Problem inverse(const char* region, long lat1, long lon1, long lat2, long lon2) {
    return Problem{region, false, lat1, lon1, 0, {}, lat2, lon2};
  }
  Problem direct(const char* region, long lat1, long lon1, long heading, double nm) {
    return Problem{region, true, lat1, lon1, heading, miles(nm), 0, 0};
  }

  // Two points anywhere.
  Problem inverse_anywhere(const char* region) {
    return inverse(region, any_latitude(), any_longitude(), any_latitude(),
                   any_longitude());
  }
  // A departure anywhere and an arrival within radius seconds of arc of it.
  Problem inverse_near(const char* region, double radius) {
    const long lat = any_latitude(), lon = any_longitude();
    long lat2 = 0, lon2 = 0;
    near(lat, lon, radius, &lat2, &lon2);
    return inverse(region, lat, lon, lat2, lon2);
  }

  // A point within radius seconds of arc of (lat, lon), in whole seconds.
  void near(long lat, long lon, double radius, long* lat2, long* lon2) {
    const double r = radius * std::sqrt(uniform());
    const double theta = 2 * 3.14159265358979323846 * uniform();
    const double north = r * std::cos(theta);
    const double east = r * std::sin(theta);
    const double cos_lat = std::cos(static_cast<double>(lat) * kRadiansPerSecond);
    const double dlon = cos_lat > 1e-3 ? east / cos_lat : east * 1000;
    *lat2 = clamp_latitude(lat + std::lround(north));
    *lon2 = wrap_longitude(lon + std::lround(dlon));
  }

 private:
  std::mt19937_64 random_;
};

inline void add_inverse_cases(Cases& k, std::vector<Problem>* out) {
  auto add = [&](const char* region, long lat1, long lon1, long lat2, long lon2) {
    out->push_back(k.inverse(region, lat1, lon1, lat2, lon2));
  };
  for (int i = 0; i < 400; ++i) out->push_back(k.inverse_anywhere("ordinary"));
  // Under 2 nm.
  for (int i = 0; i < 2500; ++i) out->push_back(k.inverse_near("short track", 120));
  for (int i = 0; i < 2000; ++i) {
    // Nearly along a meridian: the half-angle formula finds an angle near 0.
    const long lat = k.integer(-kSecondsToPole + 200, kSecondsToPole - 200);
    const long lon = k.any_longitude();
    const long dlat = k.integer(-120, 120);
    const long dlon = k.integer(-3, 3);
    add("short, nearly N or S", lat, lon, lat + dlat, Cases::wrap_longitude(lon + dlon));
  }
  for (int i = 0; i < 2000; ++i) {
    // Within 1.7 nm of the North Pole, where both sides may fall under the
    // flat-triangle limit and the planar law applies.
    const long lat = kSecondsToPole - k.integer(0, kFlatLimitSeconds);
    const long lon = k.any_longitude();
    const double pick = k.uniform();
    if (pick < 0.5) {
      const long lat2 = kSecondsToPole - k.integer(0, kFlatLimitSeconds);
      const long across = k.chance(0.5) ? kSecondsHalfTurn : 0;
      const long lon2 = Cases::wrap_longitude(lon + across + k.integer(-150, 150));
      add("near North Pole (flat)", lat, lon, lat2, lon2);
    } else if (pick < 0.75) {
      add("near North Pole (flat)", lat, lon, kSecondsToPole - k.integer(0, 400),
          k.any_longitude());
    } else {
      add("near North Pole (flat)", lat, lon, k.any_latitude(), k.any_longitude());
    }
  }
  for (int i = 0; i < 1500; ++i) {
    // Within a few seconds of arc of either pole, at one end or both.
    const long sign = k.chance(0.5) ? 1 : -1;
    const long lat = sign * (kSecondsToPole - k.integer(0, 5));
    const long lon = k.any_longitude();
    long lat2 = k.any_latitude(), lon2 = k.any_longitude();
    if (k.chance(0.3))
      lat2 = (k.chance(0.5) ? 1 : -1) * (kSecondsToPole - k.integer(0, 5));
    if (k.chance(0.5)) {
      add("within seconds of a pole", lat, lon, lat2, lon2);
    } else {
      add("within seconds of a pole", lat2, lon2, lat, lon);
    }
  }
  for (int i = 0; i < 300; ++i) {
    const long lat = k.any_latitude(), lon = k.any_longitude();
    long lat2 = -lat, lon2 = Cases::wrap_longitude(lon + kSecondsHalfTurn);
    if (!k.chance(0.1)) k.near(-lat, lon2, k.chance(0.5) ? 10 : 600, &lat2, &lon2);
    add("nearly antipodal", lat, lon, lat2, lon2);
  }
  for (int i = 0; i < 600; ++i) {
    const long lon = k.any_longitude();
    long lon2 = k.any_longitude();
    if (k.chance(0.3)) lon2 = Cases::wrap_longitude(lon + kSecondsHalfTurn);
    if (k.chance(0.3)) lon2 = Cases::wrap_longitude(lon + k.integer(-1200, 1200));
    const long lat2 = k.chance(0.7) ? 0 : k.any_latitude();
    add("equator", 0, lon, lat2, lon2);
  }
  for (int i = 0; i < 600; ++i) {
    // Both sides of the 180-degree meridian, entered as +-180 or near it.
    const long lon = (k.chance(0.5) ? 1 : -1) * (kSecondsHalfTurn - k.integer(0, 3600));
    const long lon2 = (k.chance(0.5) ? 1 : -1) * (kSecondsHalfTurn - k.integer(0, 3600));
    const long lat = k.any_latitude();
    const long lat2 = k.chance(0.5) ? k.any_latitude() : lat + k.integer(-600, 600);
    add("180 meridian", lat, lon, k.clamp_latitude(lat2), lon2);
  }
  for (int i = 0; i < 600; ++i) {
    // Along one meridian (due N or S), or over a pole onto the opposite one.
    const long lon = k.any_longitude();
    const long lon2 = k.chance(0.5) ? lon : Cases::wrap_longitude(lon + kSecondsHalfTurn);
    add("meridian", k.any_latitude(), lon, k.any_latitude(), lon2);
  }
}

inline void add_direct_cases(Cases& k, std::vector<Problem>* out) {
  auto add = [&](const char* region, long lat, long lon, long heading, double nm) {
    out->push_back(k.direct(region, lat, lon, heading, nm));
  };
  for (int i = 0; i < 3000; ++i) {
    add("ordinary", k.any_latitude(), k.any_longitude(), k.any_heading(),
        0.02 + 10799 * k.uniform());
  }
  for (int i = 0; i < 2000; ++i) {
    // Under 2 nm, some under 1/60 nm (which the reader takes as 1/60 nm).
    add("short distance", k.any_latitude(), k.any_longitude(), k.any_heading(),
        0.001 + 2 * k.uniform());
  }
  for (int i = 0; i < 1500; ++i) {
    const long headings[] = {0, 180L * 3600, 360L * 3600};
    const double nm = k.chance(0.3) ? 2 * k.uniform() : 12000 * k.uniform();
    add("due N or S", k.any_latitude(), k.any_longitude(), headings[k.integer(0, 2)],
        k.chance(0.2) ? -nm : nm);
  }
  for (int i = 0; i < 2000; ++i) {
    const long lat = kSecondsToPole - k.integer(0, kFlatLimitSeconds);
    long heading = k.any_heading();
    if (k.chance(0.5)) heading = (k.chance(0.5) ? 0 : 180L * 3600) + k.integer(0, 100);
    const double pick = k.uniform();
    double nm = 0.02 + 1.68 * k.uniform();
    if (pick > 0.4) nm = 0.02 + 10799 * k.uniform();
    if (pick > 0.7) nm = -(0.02 + 30000 * k.uniform());
    add("near North Pole (flat)", lat, k.any_longitude(), heading, nm);
  }
  for (int i = 0; i < 1000; ++i) {
    if (k.chance(0.5)) {
      const long sign = k.chance(0.5) ? 1 : -1;
      add("within seconds of a pole", sign * (kSecondsToPole - k.integer(0, 5)),
          k.any_longitude(), k.any_heading(), 10800 * k.uniform());
    } else {
      // Arriving within a few seconds of a pole along (nearly) a meridian.
      const long lat = k.any_latitude();
      const long heading =
          k.chance(0.5) ? k.integer(0, 3) : kSecondsTurn - k.integer(1, 3);
      const double to_pole = static_cast<double>(kSecondsToPole - lat) / 60;
      add("within seconds of a pole", lat, k.any_longitude(), heading,
          to_pole + static_cast<double>(k.integer(-5, 5)) / 60);
    }
  }
  for (int i = 0; i < 2000; ++i) {
    add("negative distance", k.any_latitude(), k.any_longitude(), k.any_heading(),
        -(0.02 + (k.chance(0.3) ? 2 : 30000) * k.uniform()));
  }
  for (int i = 0; i < 2000; ++i) {
    const double whole[] = {10800, 21600, 32400, 43200};
    const double nm =
        k.chance(0.1) ? whole[k.integer(0, 3)] : 10800 + 39200 * k.uniform();
    add("past half the circumference", k.any_latitude(), k.any_longitude(),
        k.any_heading(), nm);
  }
  for (int i = 0; i < 1000; ++i) {
    const long lon =
        k.chance(0.5) ? k.any_longitude()
                      : (k.chance(0.5) ? 1 : -1) * (kSecondsHalfTurn - k.integer(0, 600));
    const long lat = k.chance(0.5) ? 0 : k.any_latitude();
    const long headings[] = {90L * 3600, 270L * 3600, k.any_heading()};
    add("equator and 180 meridian", lat, lon, headings[k.integer(0, 2)],
        (k.chance(0.8) ? 60 : 12000) * k.uniform() + 0.02);
  }
}

}  // namespace oracle
