// The route formats by name: each format's identity in one row, which the
// command line takes its option from and the manual page must name. The
// writer of each is in src/routes/ (routes.h).
#pragma once

#include <array>
#include <string_view>

#include "problem.h"

namespace gcnav {

struct RouteFormatRow {
  RouteFormat format;
  std::string_view name;       // as the manual page and messages name it
  const char* option;          // the long option, without "--"
  std::string_view extension;  // of its files, as the examples name them
  std::string_view help;       // the sentence the manual page describes it with
};

// In the order of RouteFormat.
inline constexpr std::array<RouteFormatRow, kRouteFormats> kRouteFormatRows = {{
    {RouteFormat::gpx, "GPX", "gpx", ".gpx",
     "GPX 1.1, which chart plotters and GPS units read"},
    {RouteFormat::geojson, "GeoJSON", "geojson", ".geojson",
     "GeoJSON (RFC 7946) is one FeatureCollection with a Feature per problem"},
    {RouteFormat::csv, "CSV", "csv", ".csv", "CSV (RFC 4180, lines ending in CR LF)"},
    {RouteFormat::rtz, "RTZ", "rtz", ".rtz",
     "RTZ 1.0 (IEC 61174), which ECDIS import, holds the route's turning points"},
    {RouteFormat::nmea, "NMEA", "nmea", ".nmea",
     "NMEA 0183 holds $GPWPL and $GPRTE sentences of the turning points"},
}};

constexpr bool rows_in_format_order() {
  for (std::size_t i = 0; i < kRouteFormatRows.size(); ++i) {
    if (static_cast<std::size_t>(kRouteFormatRows[i].format) != i) return false;
  }
  return true;
}
static_assert(rows_in_format_order());

}  // namespace gcnav
