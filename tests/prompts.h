// The prompts gcnav writes before each value when its output is a terminal,
// written out here as a user sees them, for the tests to compare bytes with.
#pragma once

#include <string>

namespace gcnav_test {

inline const std::string kDepartureLatitudePrompt =
    "\nLatitude of departure? (dd.mm.ss, south is negative)\t";
inline const std::string kDepartureLongitudePrompt =
    "Longitude of departure? (dd.mm.ss, west is negative)\t";
inline const std::string kHeadingPrompt =
    "Heading of departure?\n(dd.mm.ss, clockwise, zero is north, just enter is "
    "arrival)\t";
inline const std::string kDistancePrompt = "Distance (naut. miles)?\t";
inline const std::string kArrivalLatitudePrompt =
    "Latitude of arrival? (dd.mm.ss, south is negative)\t";
inline const std::string kArrivalLongitudePrompt =
    "Longitude of arrival? (dd.mm.ss, west is negative)\t";

inline const std::string kDirectPrompts = kDepartureLatitudePrompt +
                                          kDepartureLongitudePrompt + kHeadingPrompt +
                                          kDistancePrompt;
inline const std::string kInversePrompts =
    kDepartureLatitudePrompt + kDepartureLongitudePrompt + kHeadingPrompt +
    kArrivalLatitudePrompt + kArrivalLongitudePrompt;

}  // namespace gcnav_test
