// What the GPX and RTZ readers share beyond the parser: the queue of what
// they have read and not yet handed on, the checks of a waypoint's values,
// and the readers themselves, which the XML source (read_format.cpp)
// chooses by the document's root element.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "read.h"
#include "xml.h"

namespace gcnav::route_input {

// One piece of a route read and not yet handed on.
struct RouteItem {
  RouteEvent event;
  RouteRead route;
  WaypointRead waypoint;
};

// A format's reading of an XML document, from its root element on.
class XmlFormat : public XmlHandler {
 public:
  explicit XmlFormat(XmlReader* reader) : reader_(reader) {}
  // The next piece of the input, into *item; parses on as needed.
  virtual RouteEvent next(RouteItem* item) = 0;
  virtual InputFormat format() const = 0;

 protected:
  XmlReader* reader_;
};

// The reader of the document whose root element is `root`, or null (said
// already) when the root is not one of a route format or not the format
// forced.
std::unique_ptr<XmlFormat> gpx_format(XmlReader* reader);
std::unique_ptr<XmlFormat> rtz_format(XmlReader* reader);
bool is_gpx_root(const XmlName& root);
bool is_rtz_root(const XmlName& root);

// The latitude and longitude attributes of a point, checked: false (said
// already through the reader) when either is missing, not a number or out
// of its range. `what` names the element in messages ("rtept").
bool read_position(XmlReader* reader, const char* latitude, const char* longitude,
                   std::string_view what, WaypointRead* waypoint);

// A time as XML writes it (xsd:dateTime with Z or an offset; a fraction of
// a second is dropped) in UTC minutes from 0001-01-01; false, with why in
// `why`, otherwise.
bool read_xml_time(std::string_view text, double* minutes, std::string* why);

// A planned speed in knots from a file; false for one that is not a number
// within what --speed takes.
bool read_knots(std::string_view text, double* knots);

// A value quoted for a message, cut short if long.
std::string quoted_value(std::string_view text);

// A latitude and a longitude in decimal degrees, checked into *waypoint;
// false with why in `why` (naming the value) otherwise.
bool check_position(std::string_view latitude, std::string_view longitude,
                    WaypointRead* waypoint, std::string* why);

// The CSV reader (read_csv.cpp), and whether a first line is a CSV header
// row that names a latitude and a longitude column.
std::unique_ptr<RouteSource> csv_routes(std::FILE* in, InputPlace place);
bool csv_header_names_position(std::string_view header, bool* names_points);

}  // namespace gcnav::route_input
