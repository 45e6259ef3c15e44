// Values that people write in common ways which the notations read as other
// values: each is read as before (the report and the exit status of a plain
// run do not change) but never without a word. The table runs the real
// program on every form and its neighbours, in both notations, from a pipe,
// from a file and at a pseudo-terminal, and checks the message, its line and
// that under --strict the value is refused without being said to be "read
// as" anything. What a value is read as is checked against the same angle
// written plainly in the dotted notation, worked by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_gcnav.h"

namespace {

using gcnav_test::run_gcnav;
using gcnav_test::run_gcnav_on_terminal;
using gcnav_test::RunOptions;
using gcnav_test::RunResult;
using gcnav_test::TempDir;
using gcnav_test::TerminalOptions;
using gcnav_test::write_file;
using namespace std::string_literals;

// A sound problem before the case, so that line numbers run on through it.
const std::string kBefore = "10\n20\n45\n100\n";
constexpr unsigned kBeforeLines = 4;
// The UTF-8 bytes of U+FEFF. The rows join it to their text with + because a hex escape in a
// literal runs on through whatever hex digits follow it. Those rows set at_start as well, since
// kBefore in front would leave the mark in the middle of the input.
const std::string kByteOrderMark = "\xEF\xBB\xBF";

// A row falls into one of three kinds. With both messages empty the value must be read in silence;
// with both set, a dotted value is read with a warning and refused under --strict; with error
// alone, a degrees value is refused in either mode. The rows are initialised by position, so a new
// member belongs at the end with a default value, as at_start has, or the existing rows change
// meaning.
struct Misreading {
  // Becomes the last part of the test's name through the lambdas given to
  // INSTANTIATE_TEST_SUITE_P. GoogleTest requires such names to be unique within the suite and
  // made of plain ASCII letters and figures, so no blanks or hyphens.
  const char* name;
  bool degrees;         // --angles=degrees
  // The text exactly as sent, with the newline of its last line. A row that contains a NUL byte
  // needs the s suffix on its literal: built from a plain char pointer, the string would end at
  // the NUL and the case would test a shorter input. NauticalMilesNamed puts two problems in a row
  // to cover both spellings of the unit.
  std::string problem;  // one problem
  // Counted from 1, so 3 is the heading and 4 the distance of a direct problem. Rows without a
  // message hold 0, which has no effect: expected_message returns before it uses the number.
  unsigned line;        // the line of the message within the problem
  // The message of a plain run, a warning; empty when there is none (and
  // in the degrees notation, where every message is an error).
  std::string warning;
  // The message under --strict and, in the degrees notation, in every run;
  // empty when there is none.
  std::string error;
  // The same problem written plainly in the dotted notation (by hand), which
  // must give the same report; empty when the problem is refused.
  std::string same_as;
  bool at_start = false;  // the problem begins the input
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Misreading. Without it a failing case would be printed as the raw bytes of the struct instead of
// by its name.
void PrintTo(const Misreading& m, std::ostream* os) { *os << m.name; }

// The endings from here on are shared by the rows, which put the quoted value and its reading in
// front; hence the leading punctuation or blank. Standard error is compared whole, so a change in
// the program's wording has to be made here to the letter. This one covers 50:09.5, read as 50
// degrees 9 minutes 5 seconds, where nine and a half minutes would be 9 minutes 30 seconds.
const std::string kDecimalMinutes =
    "; the figures after the point are seconds: for degrees and decimal minutes use "
    "--angles=degrees";
const std::string kSwapped = ": latitude comes first, then longitude";
// Ends the messages on headings out of range in both notations, and the dotted one on a hemisphere
// letter in a heading. Both ends of the range are accepted: 0 and 360 pass in silence, while
// 360.00.01 and -45 do not.
const std::string kClockwise = ": a heading runs clockwise from north, 0 to 360";
// 360 degrees of 60 minutes, at one nautical mile a minute, make 21600. The limit itself passes
// without a message, and the size counts whatever the sign: 21600.5 and -21601 are both reported.
const std::string kRoundTheEarth =
    " is more than once round the earth (21600 nautical miles)";
// Belongs to the degrees notation, where a hyphen joins degrees and minutes only together with a
// hemisphere letter and no sign in front. So 50-09.5N is read as 50 degrees 9 minutes 30 seconds,
// while 50-09.5, 50+09.5N and -50-09.5N are refused with this ending. A trailing minus, as in
// 33.85-, gets it too.
const std::string kSum =
    " is a sum or difference of angles: write degrees and minutes apart, as 50 09.5 N, "
    "or "
    "with a hyphen and a hemisphere letter, as 50-09.5N";
// In the degrees notation 06146.0W is a plain number, 6146 degrees, far beyond 180. The same
// ending is expected for any longitude out of range in the table, 40000 included; 180 exactly is
// accepted.
const std::string kGps =
    " is beyond 180\u00b0: a longitude is at most 180 E or W (GPS-style 06146.0W is "
    "written 61 46.0 W)";

// Restates the dotted grammar after whatever part of the line fell outside it. The warning and the
// error of a row share it, so the two differ only in the words before the colon.
const std::string kPlainLatitude =
    ": write dd.mm.ss, south with '-' first or one letter N or S, and nothing else";
const std::string kPlainLongitude =
    ": write dd.mm.ss, west with '-' first or one letter E or W, and nothing else";
// For the dotted notation, where a comma separates parts as a point does: 50 08,5 N has the parts
// 50, 8 and 5 and is read as 50 degrees 8 minutes 5 seconds. The degrees notation refuses the same
// line with kDegreesComma.
const std::string kComma =
    ": for degrees and decimal minutes use --angles=degrees, with a decimal point";
// Follows the number that was used, so 12.5 km is expected as "read as 12.5 nautical miles" with
// no conversion. kUnitRefused is its counterpart for errors and follows the quoted text directly,
// with no value named. The suffixes nm, NM and nmi bring neither.
const std::string kUnitRead =
    " nautical miles; the text after the number is ignored: gcnav works in nautical "
    "miles; write the distance in them, as 12.5";
const std::string kUnitRefused =
    " holds text after the number: gcnav works in nautical miles; write the distance "
    "in them, as 12.5";
// Completed by one of the two example strings below, according to the line: a latitude gets a
// latitude as its example, a longitude a longitude.
const std::string kNotInDegrees = " is not an angle in degrees: write it as ";
const std::string kDegreesLatitude = "40.7128 or 40 42.5 N";
const std::string kDegreesLongitude = "-74.006 or 74 0 21.6 W";
const std::string kDegreesComma = " is not an angle in degrees: the decimal point is '.'";
// The rows add a pair that writes one angle in both permitted ways, as -33.9 or 33 54 S: 0.9 of a
// degree is 54 minutes. In the degrees notation a sign together with a letter is refused even if
// they agree, as in -151.2 W; the dotted notation takes -33.51 S in silence.
const std::string kSignAndLetter =
    " has both a sign and a hemisphere letter: write one of them, as ";
// The degrees notation gives M and C this one text. The dotted rows spell out their messages
// instead, because there the correction named depends on the letter: the variation for M, the
// deviation as well for C.
const std::string kNotTrue =
    " is not a true heading: gcnav works in true headings; apply the variation (and "
    "the deviation to a compass heading)";

// A sign the dotted notation ignores, in each of the forms people type: the
// warning, the error, for the latitude `text`.
std::string ignored_sign(const std::string& text, const std::string& sign, bool read) {
  // An ASCII minus is ignored because of its place, after a no-break space or a bracket or at the
  // end; any other sign is ignored because of what it is, even if it stands first.
  const std::string why =
      sign == "-" ? " does not stand first on the line" : " is not the ASCII '-'";
  // The angle is fixed in the text, so this fits only latitudes whose figures are 33.51. With read
  // false, "33.51-" gives: latitude '33.51-' is 33°51'0" N; the sign '-' does not stand first on
  // the line, then the grammar. With read true, "is" becomes "read as" and the sign is said to be
  // ignored.
  return "latitude '" + text + (read ? "' read as " : "' is ") +
         "33\u00b051'0\" N; the sign '" + sign + "'" + why +
         (read ? " and is ignored" : "") + kPlainLatitude;
}

// Returns a reference to one table that lives until the program ends, shared by both suites. A new
// form needs only a new row here: the instantiations below pick it up, the terminal suite if it
// has a same_as and is not refused.
const std::vector<Misreading>& misreadings() {
  // Built at the first call, which comes from the instantiations further down, so the string
  // constants it joins are initialised by then. Moving one of those constants below the first use
  // would break that order.
  static const std::vector<Misreading> table = {
      // ---- degrees and decimal minutes in the dotted notation: the decimals
      // are read as seconds, 09.5 as 9'05".
      {"MinutesMarkedWithDegreeSign", false, "50\u00b009.5'N\n0\n90\n60\n", 1,
       "latitude '50\u00b009.5'N' read as 50\u00b09'5\" N" + kDecimalMinutes,
       "latitude '50\u00b009.5'N' is 50\u00b09'5\" N" + kDecimalMinutes,
       "50.09.05\n0\n90\n60\n"},
      {"MinutesAfterColon", false, "50:09.5\n0\n90\n60\n", 1,
       "latitude '50:09.5' read as 50\u00b09'5\" N" + kDecimalMinutes,
       "latitude '50:09.5' is 50\u00b09'5\" N" + kDecimalMinutes,
       "50.09.05\n0\n90\n60\n"},
      {"MinutesAfterD", false, "50d09.5\n0\n90\n60\n", 1,
       "latitude '50d09.5' read as 50\u00b09'5\" N" + kDecimalMinutes,
       "latitude '50d09.5' is 50\u00b09'5\" N" + kDecimalMinutes,
       "50.09.05\n0\n90\n60\n"},
      {"MinutesAfterHyphen", false, "50-09.5N\n0\n90\n60\n", 1,
       "latitude '50-09.5N' read as 50\u00b09'5\" N" + kDecimalMinutes,
       "latitude '50-09.5N' is 50\u00b09'5\" N" + kDecimalMinutes,
       "50.09.05\n0\n90\n60\n"},
      {"TwoDecimalsOfMinutes", false, "50\u00b009.50'N\n0\n90\n60\n", 1,
       "latitude '50\u00b009.50'N' read as 50\u00b09'50\" N" + kDecimalMinutes,
       "latitude '50\u00b009.50'N' is 50\u00b09'50\" N" + kDecimalMinutes,
       "50.09.50\n0\n90\n60\n"},
      {"MinutesAfterBlank", false, "10\n005 04.0 W\n90\n60\n", 2,
       "longitude '005 04.0 W' read as 5\u00b04'0\" W" + kDecimalMinutes,
       "longitude '005 04.0 W' is 5\u00b04'0\" W" + kDecimalMinutes,
       "10\n-5.04.00\n90\n60\n"},
      {"DottedDegreesMinutesSeconds", false, "50.09.5\n0\n90\n60\n", 0, "", "",
       "50.09.05\n0\n90\n60\n"},
      {"BlankSeparatedSeconds", false, "50 09 30 N\n0\n90\n60\n", 0, "", "",
       "50.09.30\n0\n90\n60\n"},
      {"MarkedSeconds", false, "50\u00b009'30\"N\n0\n90\n60\n", 0, "", "",
       "50.09.30\n0\n90\n60\n"},

      // ---- hemisphere letters of the wrong kind, and quadrant bearings
      {"WestOnALatitudeLine", false, "50.30 W\n10\n90\n60\n", 1,
       "latitude '50.30 W' read as 50\u00b030'0\" N; the letter W belongs to a longitude "
       "and is ignored" +
           kSwapped,
       "latitude '50.30 W' is 50\u00b030'0\" N; the letter W belongs to a longitude" +
           kSwapped,
       "50.30\n10\n90\n60\n"},
      {"EastOnALatitudeLine", false, "e 50.30\n10\n90\n60\n", 1,
       "latitude 'e 50.30' read as 50\u00b030'0\" N; the letter E belongs to a longitude "
       "and is ignored" +
           kSwapped,
       "latitude 'e 50.30' is 50\u00b030'0\" N; the letter E belongs to a longitude" +
           kSwapped,
       "50.30\n10\n90\n60\n"},
      {"NorthOnALongitudeLine", false, "10\n151.12.30 N\n90\n60\n", 2,
       "longitude '151.12.30 N' read as 151\u00b012'30\" E; the letter N belongs to a "
       "latitude and is ignored" +
           kSwapped,
       "longitude '151.12.30 N' is 151\u00b012'30\" E; the letter N belongs to a "
       "latitude" +
           kSwapped,
       "10\n151.12.30\n90\n60\n"},
      {"LettersOfTheRightKind", false, "50.30 s\n151.12.30 w\n90\n60\n", 0, "", "",
       "-50.30\n-151.12.30\n90\n60\n"},
      {"LettersWithinWords", false, "50 deg 30 min\n10\n90\n60\n", 1,
       "latitude '50 deg 30 min' read as 50\u00b030'0\" N; letters besides one "
       "hemisphere letter are ignored" +
           kPlainLatitude,
       "latitude '50 deg 30 min' is 50\u00b030'0\" N; letters besides one hemisphere "
       "letter" +
           kPlainLatitude,
       "50.30\n10\n90\n60\n"},
      {"QuadrantBearingNorthWest", false, "10\n20\nN75W\n60\n", 3,
       "heading 'N75W' read as 75\u00b00'0\"; the letters N and W make it a quadrant "
       "bearing: write it clockwise from north, as 285.00.00",
       "heading 'N75W' is 75\u00b00'0\"; the letters N and W make it a quadrant bearing: "
       "write it clockwise from north, as 285.00.00",
       "10\n20\n75\n60\n"},
      {"QuadrantBearingSouthEast", false, "10\n20\nS10E\n60\n", 3,
       "heading 'S10E' read as 10\u00b00'0\"; the letters S and E make it a quadrant "
       "bearing: write it clockwise from north, as 170.00.00",
       "heading 'S10E' is 10\u00b00'0\"; the letters S and E make it a quadrant bearing: "
       "write it clockwise from north, as 170.00.00",
       "10\n20\n10\n60\n"},
      {"QuadrantBearingSouthWestApart", false, "10\n20\ns 10.30 w\n60\n", 3,
       "heading 's 10.30 w' read as 10\u00b030'0\"; the letters S and W make it a "
       "quadrant bearing: write it clockwise from north, as 190.30.00",
       "heading 's 10.30 w' is 10\u00b030'0\"; the letters S and W make it a quadrant "
       "bearing: write it clockwise from north, as 190.30.00",
       "10\n20\n10.30\n60\n"},
      {"LetterOnAHeadingLine", false, "10\n20\n180 W\n60\n", 3,
       "heading '180 W' read as 180\u00b00'0\"; the letter W is a hemisphere letter, "
       "which a heading does not take" +
           kClockwise,
       "heading '180 W' is 180\u00b00'0\"; the letter W is a hemisphere letter, which a "
       "heading does not take" +
           kClockwise,
       "10\n20\n180\n60\n"},

      // ---- headings outside 0 to 360, distances beyond once round the earth
      {"NegativeHeading", false, "10\n20\n-45\n60\n", 3,
       "heading '-45' read as -45\u00b00'0\", outside 0\u00b0 to 360\u00b0" + kClockwise,
       "heading '-45' is -45\u00b00'0\", outside 0\u00b0 to 360\u00b0" + kClockwise, ""},
      {"HeadingJustPastAFullTurn", false, "10\n20\n360.00.01\n60\n", 3,
       "heading '360.00.01' read as 360\u00b00'1\", outside 0\u00b0 to 360\u00b0" +
           kClockwise,
       "heading '360.00.01' is 360\u00b00'1\", outside 0\u00b0 to 360\u00b0" + kClockwise,
       ""},
      {"HeadingOfAFullTurn", false, "10\n20\n360\n60\n", 0, "", "", "10\n20\n360\n60\n"},
      {"HeadingOfNothing", false, "10\n20\n0\n60\n", 0, "", "", "10\n20\n0\n60\n"},
      {"DistanceBeyondOnceRound", false, "10\n20\n45\n21600.5\n", 4,
       "distance '21600.5'" + kRoundTheEarth, "distance '21600.5'" + kRoundTheEarth, ""},
      {"NegativeDistanceBeyondOnceRound", false, "10\n20\n45\n-21601\n", 4,
       "distance '-21601'" + kRoundTheEarth, "distance '-21601'" + kRoundTheEarth, ""},
      {"DistanceOnceRound", false, "10\n20\n45\n21600\n", 0, "", "",
       "10\n20\n45\n21600\n"},

      // ---- lines outside the grammar of the dotted notation: read as
      // before, every run of figures a part, an S or W anywhere making the
      // angle negative, a minus sign only first on the line.
      {"WordAfterTheLetterMakesItSouth", false,
       "37.48.30 N San Francisco\n-122.25\n90\n60\n", 1,
       "latitude '37.48.30 N San Francisco' read as 37\u00b048'30\" S; text follows the "
       "letter N, and the S within a word makes the angle south" +
           kPlainLatitude,
       "latitude '37.48.30 N San Francisco' is 37\u00b048'30\" S; text follows the "
       "letter "
       "N" +
           kPlainLatitude,
       "-37.48.30\n-122.25\n90\n60\n"},
      {"UnitsSpelledOut", false, "40 deg 42 min 30 sec North\n-74\n90\n60\n", 1,
       "latitude '40 deg 42 min 30 sec North' read as 40\u00b042'30\" S; letters besides "
       "one hemisphere letter, and the S within a word makes the angle south" +
           kPlainLatitude,
       "latitude '40 deg 42 min 30 sec North' is 40\u00b042'30\" S; letters besides one "
       "hemisphere letter" +
           kPlainLatitude,
       "-40.42.30\n-74\n90\n60\n"},
      {"WordAfterTheLetterMakesItWest", false, "55.45\n37.37 E Moscow\n90\n60\n", 2,
       "longitude '37.37 E Moscow' read as 37\u00b037'0\" W; text follows the letter E, "
       "and the W within a word makes the angle west" +
           kPlainLongitude,
       "longitude '37.37 E Moscow' is 37\u00b037'0\" W; text follows the letter E" +
           kPlainLongitude,
       "55.45\n-37.37\n90\n60\n"},
      {"FiguresAfterTheLetter", false, "50 N Berth 45\n-1.24\n90\n60\n", 1,
       "latitude '50 N Berth 45' read as 50\u00b045'0\" N; text follows the letter N, "
       "and "
       "its figures are read as part of the angle" +
           kPlainLatitude,
       "latitude '50 N Berth 45' is 50\u00b045'0\" N; text follows the letter N" +
           kPlainLatitude,
       "50.45\n-1.24\n90\n60\n"},
      {"FigureAfterTheLetterAsSeconds", false, "50.08 N Pier 3\n-5.04\n90\n60\n", 1,
       "latitude '50.08 N Pier 3' read as 50\u00b08'3\" N; text follows the letter N, "
       "and "
       "its figures are read as part of the angle" +
           kPlainLatitude,
       "latitude '50.08 N Pier 3' is 50\u00b08'3\" N; text follows the letter N" +
           kPlainLatitude,
       "50.08.03\n-5.04\n90\n60\n"},
      {"WordAfterTheLetterDropped", false, "50.08.30 N Falmouth\n-5.04\n90\n60\n", 1,
       "latitude '50.08.30 N Falmouth' read as 50\u00b08'30\" N; text follows the letter "
       "N "
       "and is ignored" +
           kPlainLatitude,
       "latitude '50.08.30 N Falmouth' is 50\u00b08'30\" N; text follows the letter N" +
           kPlainLatitude,
       "50.08.30\n-5.04\n90\n60\n"},
      {"MinusAgainstNorth", false, "-33.51 N\n151.12\n90\n60\n", 1,
       "latitude '-33.51 N' read as 33\u00b051'0\" S; the sign and the letter N "
       "disagree, "
       "and the angle is taken as south" +
           kPlainLatitude,
       "latitude '-33.51 N' is 33\u00b051'0\" S; the sign and the letter N disagree" +
           kPlainLatitude,
       "-33.51\n151.12\n90\n60\n"},
      {"MinusAgainstEast", false, "-33.51\n-151.12 E\n90\n60\n", 2,
       "longitude '-151.12 E' read as 151\u00b012'0\" W; the sign and the letter E "
       "disagree, and the angle is taken as west" +
           kPlainLongitude,
       "longitude '-151.12 E' is 151\u00b012'0\" W; the sign and the letter E disagree" +
           kPlainLongitude,
       "-33.51\n-151.12\n90\n60\n"},
      {"PlusAgainstWest", false, "33.51\n+151.12 W\n90\n60\n", 2,
       "longitude '+151.12 W' read as 151\u00b012'0\" W; the sign and the letter W "
       "disagree, and the angle is taken as west" +
           kPlainLongitude,
       "longitude '+151.12 W' is 151\u00b012'0\" W; the sign and the letter W disagree" +
           kPlainLongitude,
       "33.51\n-151.12\n90\n60\n"},
      {"MinusAndSouthAgree", false, "-33.51 S\n-151.12 w\n90\n60\n", 0, "", "",
       "-33.51\n-151.12\n90\n60\n"},
      {"UnicodeMinusSign", false, "\u221233.51\n151.12\n90\n60\n", 1,
       ignored_sign("\u221233.51", "\u2212", true),
       ignored_sign("\u221233.51", "\u2212", false), "33.51\n151.12\n90\n60\n"},
      {"EnDash", false, "\u201333.51\n151.12\n90\n60\n", 1,
       ignored_sign("\u201333.51", "\u2013", true),
       ignored_sign("\u201333.51", "\u2013", false), "33.51\n151.12\n90\n60\n"},
      {"EmDash", false, "\u201433.51\n151.12\n90\n60\n", 1,
       ignored_sign("\u201433.51", "\u2014", true),
       ignored_sign("\u201433.51", "\u2014", false), "33.51\n151.12\n90\n60\n"},
      {"NoBreakSpaceBeforeMinus", false, "\u00a0-33.51\n151.12\n90\n60\n", 1,
       ignored_sign("\u00a0-33.51", "-", true), ignored_sign("\u00a0-33.51", "-", false),
       "33.51\n151.12\n90\n60\n"},
      {"MinusInParentheses", false, "(-33.51)\n151.12\n90\n60\n", 1,
       ignored_sign("(-33.51)", "-", true), ignored_sign("(-33.51)", "-", false),
       "33.51\n151.12\n90\n60\n"},
      {"TrailingMinus", false, "33.51-\n151.12\n90\n60\n", 1,
       ignored_sign("33.51-", "-", true), ignored_sign("33.51-", "-", false),
       "33.51\n151.12\n90\n60\n"},
      {"DecimalCommaAfterBlank", false, "50 08,5 N\n-5.04\n90\n60\n", 1,
       "latitude '50 08,5 N' read as 50\u00b08'5\" N; the comma separates parts, so the "
       "figures after it are the next part" +
           kComma,
       "latitude '50 08,5 N' is 50\u00b08'5\" N; a comma" + kComma,
       "50.08.05\n-5.04\n90\n60\n"},
      {"DecimalCommaMarked", false, "50\u00b008,5'N\n-5.04\n90\n60\n", 1,
       "latitude '50\u00b008,5'N' read as 50\u00b08'5\" N; the comma separates parts, so "
       "the figures after it are the next part" +
           kComma,
       "latitude '50\u00b008,5'N' is 50\u00b08'5\" N; a comma" + kComma,
       "50.08.05\n-5.04\n90\n60\n"},
      {"DecimalCommaDotted", false, "50.08,5\n-5.04\n90\n60\n", 1,
       "latitude '50.08,5' read as 50\u00b08'5\" N; the comma separates parts, so the "
       "figures after it are the next part" +
           kComma,
       "latitude '50.08,5' is 50\u00b08'5\" N; a comma" + kComma,
       "50.08.05\n-5.04\n90\n60\n"},
      {"NulInALatitude", false, "40\0.42.30\n-74\n90\n60\n"s, 1,
       "latitude '40\\x00.42.30' read as 40\u00b00'0\" N; a NUL byte ends the value "
       "there: "
       "remove the NUL byte",
       "latitude '40\\x00.42.30' is 40\u00b00'0\" N; a NUL byte: remove the NUL byte",
       "40\n-74\n90\n60\n"},
      {"NulBeforeTheLetter", false, "40.42.30\n74.0.21\0 W\n90\n60\n"s, 2,
       "longitude '74.0.21\\x00 W' read as 74\u00b00'21\" E; a NUL byte ends the value "
       "there: remove the NUL byte",
       "longitude '74.0.21\\x00 W' is 74\u00b00'21\" E; a NUL byte: remove the NUL byte",
       "40.42.30\n74.0.21\n90\n60\n"},
      {"NulInADistance", false, "10\n20\n45\n12\0.5\n"s, 4,
       "distance '12\\x00.5' read as 12 nautical miles; a NUL byte ends the number: "
       "remove it",
       "distance '12\\x00.5' holds a NUL byte: remove it", "10\n20\n45\n12\n"},
      {"Kilometres", false, "10\n20\n45\n12.5 km\n", 4,
       "distance '12.5 km' read as 12.5" + kUnitRead, "distance '12.5 km'" + kUnitRefused,
       "10\n20\n45\n12.5\n"},
      {"StatuteMiles", false, "10\n20\n45\n12.5 mi\n", 4,
       "distance '12.5 mi' read as 12.5" + kUnitRead, "distance '12.5 mi'" + kUnitRefused,
       "10\n20\n45\n12.5\n"},
      {"Metres", false, "10\n20\n45\n12.5m\n", 4,
       "distance '12.5m' read as 12.5" + kUnitRead, "distance '12.5m'" + kUnitRefused,
       "10\n20\n45\n12.5\n"},
      {"NauticalMilesNamed", false, "10\n20\n45\n12.5 nm\n10\n20\n45\n12.5NM\n", 0, "",
       "", "10\n20\n45\n12.5\n10\n20\n45\n12.5\n"},
      {"MagneticHeading", false, "10\n20\n075 M\n60\n", 3,
       "heading '075 M' read as 75\u00b00'0\"; the letter M marks a magnetic heading, "
       "taken "
       "as true: gcnav works in true headings; apply the variation",
       "heading '075 M' is 75\u00b00'0\"; the letter M marks a magnetic heading: gcnav "
       "works in true headings; apply the variation",
       "10\n20\n75\n60\n"},
      {"CompassHeading", false, "10\n20\n075C\n60\n", 3,
       "heading '075C' read as 75\u00b00'0\"; the letter C marks a compass heading, "
       "taken "
       "as true: gcnav works in true headings; apply the deviation and the variation",
       "heading '075C' is 75\u00b00'0\"; the letter C marks a compass heading: gcnav "
       "works "
       "in true headings; apply the deviation and the variation",
       "10\n20\n75\n60\n"},
      {"TrueHeading", false, "10\n20\n075 T\n60\n", 0, "", "", "10\n20\n75\n60\n"},
      // Inside the grammar, and so without a word: its marks, the letter
      // before the angle, a sign that agrees with the letter.
      {"InsideTheGrammar", false,
       "N 50.09.30\n5:04:30 w\n\n+50d09'30\"\n-5\u00b0 04\u2032 30\u2033 W\n\n", 0, "",
       "", "50.09.30\n-5.04.30\n\n50.09.30\n-5.04.30\n\n"},
      {"FiguresAfterTheSeconds", false, "50.08.30.12\n-5.04\n90\n60\n", 1,
       "latitude '50.08.30.12' read as 50\u00b08'30\" N; figures after the seconds are "
       "ignored" +
           kPlainLatitude,
       "latitude '50.08.30.12' is 50\u00b08'30\" N; figures after the seconds" +
           kPlainLatitude,
       "50.08.30\n-5.04\n90\n60\n"},
      {"PointBeforeTheFigures", false, ".5\n-5.04\n90\n60\n", 1,
       "latitude '.5' read as 5\u00b00'0\" N; the character '.' is no part of the "
       "notation "
       "and is ignored" +
           kPlainLatitude,
       "latitude '.5' is 5\u00b00'0\" N; the character '.' is no part of the notation" +
           kPlainLatitude,
       "5\n-5.04\n90\n60\n"},

      // ---- the same forms in the degrees notation: refused, but for the
      // Unicode minus signs and the no-break space, which DMS reads as a
      // minus sign and a blank.
      {"WordAfterTheLetterInDegrees", true, "37.8 N San Francisco\n-122.4\n90\n60\n", 1,
       "", "latitude '37.8 N San Francisco'" + kNotInDegrees + kDegreesLatitude, ""},
      {"UnitsSpelledOutInDegrees", true, "40 deg 42 min 30 sec North\n-74\n90\n60\n", 1,
       "", "latitude '40 deg 42 min 30 sec North'" + kNotInDegrees + kDegreesLatitude,
       ""},
      {"WordAfterTheLetterWestInDegrees", true, "55.75\n37.6 E Moscow\n90\n60\n", 2, "",
       "longitude '37.6 E Moscow'" + kNotInDegrees + kDegreesLongitude, ""},
      {"FiguresAfterTheLetterInDegrees", true, "50 N Berth 45\n-1.4\n90\n60\n", 1, "",
       "latitude '50 N Berth 45'" + kNotInDegrees + kDegreesLatitude, ""},
      {"WordAfterTheLetterDroppedInDegrees", true, "50.14 N Falmouth\n-5.1\n90\n60\n", 1,
       "", "latitude '50.14 N Falmouth'" + kNotInDegrees + kDegreesLatitude, ""},
      {"MinusAgainstNorthInDegrees", true, "-33.85 N\n151.2\n90\n60\n", 1, "",
       "latitude '-33.85 N'" + kSignAndLetter + "-33.9 or 33 54 S", ""},
      {"MinusWithWestInDegrees", true, "-33.85\n-151.2 W\n90\n60\n", 2, "",
       "longitude '-151.2 W'" + kSignAndLetter + "-151.2 or 151 12 W", ""},
      {"LetterThenMinusInDegrees", true, "S-40\n151.2\n90\n60\n", 1, "",
       "latitude 'S-40'" + kSignAndLetter + "-33.9 or 33 54 S", ""},
      {"UnicodeMinusInDegrees", true, "\u221233.85\n151.2\n90\n60\n", 0, "", "",
       "-33.51\n151.12\n90\n60\n"},
      {"EnDashInDegrees", true, "\u201333.85\n151.2\n90\n60\n", 0, "", "",
       "-33.51\n151.12\n90\n60\n"},
      {"EmDashInDegrees", true, "\u201433.85\n151.2\n90\n60\n", 0, "", "",
       "-33.51\n151.12\n90\n60\n"},
      {"NoBreakSpaceInDegrees", true, "\u00a0-33.85\n151.2\n90\n60\n", 0, "", "",
       "-33.51\n151.12\n90\n60\n"},
      {"MinusInParenthesesInDegrees", true, "(-33.85)\n151.2\n90\n60\n", 1, "",
       "latitude '(-33.85)'" + kNotInDegrees + kDegreesLatitude, ""},
      {"TrailingMinusInDegrees", true, "33.85-\n151.2\n90\n60\n", 1, "",
       "latitude '33.85-'" + kSum, ""},
      {"DecimalCommaAfterBlankInDegrees", true, "50 08,5 N\n-5.1\n90\n60\n", 1, "",
       "latitude '50 08,5 N'" + kDegreesComma, ""},
      {"DecimalCommaMarkedInDegrees", true, "50\u00b008,5'N\n-5.1\n90\n60\n", 1, "",
       "latitude '50\u00b008,5'N'" + kDegreesComma, ""},
      {"DecimalCommaDottedInDegrees", true, "50.08,5\n-5.1\n90\n60\n", 1, "",
       "latitude '50.08,5'" + kDegreesComma, ""},
      {"NulInDegrees", true, "40\0.7\n-74\n90\n60\n"s, 1, "",
       "latitude '40\\x00.7' holds a NUL byte: remove it", ""},
      {"NulBeforeTheLetterInDegrees", true, "40.7\n74.0\0 W\n90\n60\n"s, 2, "",
       "longitude '74.0\\x00 W' holds a NUL byte: remove it", ""},
      {"NulInADistanceInDegrees", true, "10\n20\n45\n12\0.5\n"s, 4, "",
       "distance '12\\x00.5' holds a NUL byte: remove it", ""},
      {"KilometresInDegrees", true, "10\n20\n45\n12.5 km\n", 4, "",
       "distance '12.5 km'" + kUnitRefused, ""},
      {"StatuteMilesInDegrees", true, "10\n20\n45\n12.5 mi\n", 4, "",
       "distance '12.5 mi'" + kUnitRefused, ""},
      {"MetresInDegrees", true, "10\n20\n45\n12.5 m\n", 4, "",
       "distance '12.5 m'" + kUnitRefused, ""},
      {"NauticalMilesNamedInDegrees", true, "10\n20\n45\n12.5 nmi\n", 0, "", "",
       "10\n20\n45\n12.5\n"},
      {"MagneticHeadingInDegrees", true, "10\n20\n075 M\n60\n", 3, "",
       "heading '075 M'" + kNotTrue, ""},
      {"CompassHeadingInDegrees", true, "10\n20\n075.5C\n60\n", 3, "",
       "heading '075.5C'" + kNotTrue, ""},

      // ---- a byte-order mark begins the input: skipped in both notations
      {"ByteOrderMark", false, kByteOrderMark + "-33.54\n151.12\n90\n60\n", 0, "", "",
       "-33.54\n151.12\n90\n60\n", true},
      {"ByteOrderMarkInDegrees", true, kByteOrderMark + "-33.9\n151.2\n90\n60\n", 0, "",
       "", "-33.54\n151.12\n90\n60\n", true},

      // ---- the degrees notation
      {"NoticeToMariners", true, "50-09.5N\n005-04.0W\n90\n60\n", 0, "", "",
       "50.09.30\n-5.04.00\n90\n60\n"},
      {"NoticeToMarinersLetterFirst", true, "N50-09.5\nW005-04.0\n90\n60\n", 0, "", "",
       "50.09.30\n-5.04.00\n90\n60\n"},
      {"MarkedDecimalMinutesInDegrees", true, "50\u00b009.5'N\n50d09.5 E\n90\n60\n", 0,
       "", "", "50.09.30\n50.09.30\n90\n60\n"},
      {"DifferenceWithoutLetter", true, "50-09.5\n0\n90\n60\n", 1, "",
       "latitude '50-09.5'" + kSum, ""},
      {"SumOfTerms", true, "50+09.5N\n0\n90\n60\n", 1, "", "latitude '50+09.5N'" + kSum,
       ""},
      {"SignedNoticeForm", true, "-50-09.5N\n0\n90\n60\n", 1, "",
       "latitude '-50-09.5N'" + kSum, ""},
      {"GpsLongitude", true, "10\n06146.0W\n90\n60\n", 2, "",
       "longitude '06146.0W'" + kGps, ""},
      {"LongitudeBeyond32767", true, "10\n40000\n90\n60\n", 2, "",
       "longitude '40000'" + kGps, ""},
      {"LongitudeOf180", true, "10\n180\n90\n60\n", 0, "", "", "10\n180\n90\n60\n"},
      {"NegativeHeadingInDegrees", true, "10\n20\n-0.5\n60\n", 3, "",
       "heading '-0.5' is outside 0\u00b0 to 360\u00b0" + kClockwise, ""},
      {"HeadingBeyondATurnInDegrees", true, "10\n20\n370.5\n60\n", 3, "",
       "heading '370.5' is outside 0\u00b0 to 360\u00b0" + kClockwise, ""},
      {"HeadingOfAFullTurnInDegrees", true, "10\n20\n360\n60\n", 0, "", "",
       "10\n20\n360\n60\n"},
      {"QuadrantBearingInDegrees", true, "10\n20\nN75W\n60\n", 3, "",
       "heading 'N75W' has a hemisphere letter; a heading takes none", ""},
      {"CommaInDegrees", true, "50d09,5\n0\n90\n60\n", 1, "",
       "latitude '50d09,5' is not an angle in degrees: the decimal point is '.'", ""},
  };
  return table;
}

// The options alone; a caller that names a file adds it afterwards. A dotted row without strict
// gives an empty list, which is the plain run.
std::vector<std::string> arguments(const Misreading& m, bool strict) {
  std::vector<std::string> args;
  if (m.degrees) args.push_back("--angles=degrees");
  if (strict) args.push_back("--strict");
  return args;
}

// What precedes the case in the input. The tests also run it on its own: its report is what must
// remain when the case itself is refused.
std::string before(const Misreading& m) { return m.at_start ? "" : kBefore; }

std::string expected_message(const Misreading& m, const std::string& name, bool strict) {
  // The degrees notation has no warnings, so its rows expect the same text with and without
  // --strict.
  const bool error = strict || m.degrees;
  const std::string& text = error ? m.error : m.warning;
  // A row without a message demands an empty standard error, which is how the silent neighbours of
  // each form are held to silence.
  if (text.empty()) return "";
  const unsigned line = m.line + (m.at_start ? 0 : kBeforeLines);
  return "gcnav: " + name + ":" + std::to_string(line) +
         (error ? ": error: " : ": warning: ") + text + "\n";
}

// Carries no state. Each TEST_P below runs once for each row, with the row taken from GetParam().
class Misreadings : public ::testing::TestWithParam<Misreading> {};

// From a pipe and from a file: the message names the input and the line, and
// the report and the exit status are those of the value written plainly.
TEST_P(Misreadings, AreReadAsBeforeAndSaidFromPipesAndFiles) {
  const Misreading& m = GetParam();
  const std::string input = before(m) + m.problem;
  // This run is the reference for the rest of the test: the run from a file must match its report
  // and exit status, and both are then checked against the plainly written value.
  const RunResult piped =
      run_gcnav(RunOptions{.args = arguments(m, false), .input = input});
  EXPECT_EQ(piped.err, expected_message(m, "standard input", false));

  TempDir directory;
  write_file(directory / "passage.txt", input);
  std::vector<std::string> args = arguments(m, false);
  args.push_back("passage.txt");
  // The file is given by its bare name with the run placed in its directory, so the message is
  // expected to say "passage.txt" and not a temporary path that changes from run to run.
  const RunResult filed =
      run_gcnav(RunOptions{.args = args, .directory = directory.path().string()});
  EXPECT_EQ(filed.err, expected_message(m, "passage.txt", false));
  EXPECT_EQ(filed.out, piped.out);
  EXPECT_EQ(filed.exit_code(), piped.exit_code());

  // A degrees row with an error is refused even without --strict. The checks after this block
  // expect a reading, so the test has to return here.
  if (m.degrees && !m.error.empty()) {
    // Refused: the problem is left out, and the run ends with status 1.
    EXPECT_EQ(piped.exit_code(), 1);
    // The reference run passes no options although the case ran with --angles=degrees. That works
    // because kBefore holds whole degrees, which are the same angle in both notations.
    EXPECT_EQ(piped.out, run_gcnav(RunOptions{.input = before(m)}).out);
    return;
  }
  // From here on the value was read, with a warning or in silence, and a warning leaves the exit
  // status at 0.
  EXPECT_EQ(piped.exit_code(), 0);
  // Shows that a report exists at all: the comparisons of the two runs above would also hold for
  // two empty outputs. For a row with at_start the case itself is the sole source of this text.
  EXPECT_NE(piped.out.find("Departure from:"), std::string::npos);
  // NegativeHeading and the other dotted rows for values out of range leave same_as empty, because
  // -45 is already the plain form. For them the message, the status and the presence of a report
  // are what is checked.
  if (!m.same_as.empty()) {
    // The reference is run in the dotted notation for degrees rows too, which ties the two
    // notations together: 50-09.5N under --angles=degrees must give the report of 50.09.30, as
    // half a minute is 30 seconds.
    EXPECT_EQ(piped.out, run_gcnav(RunOptions{.input = before(m) + m.same_as}).out);
  }
}

// Under --strict every message is an error, which never says what the value
// was read as; the problem is left out.
TEST_P(Misreadings, AreErrorsUnderStrict) {
  const Misreading& m = GetParam();
  const RunResult run =
      run_gcnav(RunOptions{.args = arguments(m, true), .input = before(m) + m.problem});
  EXPECT_EQ(run.err, expected_message(m, "standard input", true));
  // Checks the table as well as the program. If a row's error text were copied from its warning
  // and the program said the same, the comparison above would pass, and this line would still
  // fail.
  EXPECT_EQ(run.err.find("read as"), std::string::npos);
  // Silent rows must stay silent and succeed under --strict, so that the option refuses nothing
  // that a plain run accepts without a message.
  if (m.error.empty()) {
    EXPECT_EQ(run.exit_code(), 0);
    return;
  }
  EXPECT_EQ(run.exit_code(), 1);
  // The sound problem in front must still be answered in full: one refused value sets the exit
  // status to 1 but takes away no other problem's report.
  EXPECT_EQ(run.out, run_gcnav(RunOptions{.input = before(m)}).out);
}

// The lambda puts the row's name into the test's name, so a single case can be run with a filter
// such as Forms/Misreadings.AreErrorsUnderStrict/Kilometres.
INSTANTIATE_TEST_SUITE_P(Forms, Misreadings, ::testing::ValuesIn(misreadings()),
                         [](const auto& named) { return std::string(named.param.name); });

// The forms that are read (not refused), typed at a terminal.
std::vector<Misreading> read_at_a_terminal() {
  std::vector<Misreading> read;
  for (const Misreading& m : misreadings()) {
    // The first condition drops rows that have no plain spelling to compare with, among them
    // NegativeHeading and the distances beyond once round. The second drops degrees rows that are
    // refused; those leave same_as empty today, so it matters for a row that would fill in both.
    if (!m.same_as.empty() && !(m.degrees && !m.error.empty())) read.push_back(m);
  }
  return read;
}

// A fixture of its own, because it is instantiated with the filtered rows and a suite's tests run
// on all the rows given to that suite.
class MisreadingsAtATerminal : public ::testing::TestWithParam<Misreading> {};

// Typed at a terminal, a value read with a warning gives the same screen as
// the value written plainly, and the same message.
TEST_P(MisreadingsAtATerminal, AreSaidAndReadAsBefore) {
  const Misreading& m = GetParam();
  // Ctrl-D, which a terminal in its usual line mode turns into the end of the input. It does so
  // only at the start of a line, so the problem and same_as must both end with a newline.
  const std::string end = "\x04";
  const RunResult run = run_gcnav_on_terminal(
      TerminalOptions{.args = arguments(m, false), .typed = before(m) + m.problem + end});
  // Typed without options, so same_as is read in the dotted notation here too.
  const RunResult plain =
      run_gcnav_on_terminal(TerminalOptions{.typed = before(m) + m.same_as + end});
  // The message is looked for on standard error, which the run reports apart from the screen. That
  // is what allows the screens to be equal although just one of the two runs has a warning.
  EXPECT_EQ(run.err, expected_message(m, "standard input", false));
  EXPECT_EQ(run.exit_code(), 0);
  // A degrees row runs in another notation than its plain counterpart, so for it the message and
  // the exit status are the whole check.
  if (!m.degrees) {
    EXPECT_EQ(run.terminal, plain.terminal);
  }
}

// ValuesIn copies the rows, so the vector returned by value here need not outlive the call.
INSTANTIATE_TEST_SUITE_P(Forms, MisreadingsAtATerminal,
                         ::testing::ValuesIn(read_at_a_terminal()),
                         [](const auto& named) { return std::string(named.param.name); });

// ---------------------------------------------------------------------------
// The end of the input in the middle of a problem names the line where the
// next value was due and which value it was.

TEST(CutShort, NamesTheValueThatWasDue) {
  // The input is cut after a different value in each case; the message holds the full text
  // expected on standard error, its newline included.
  struct Case {
    std::string input;
    std::string message;
  };
  const std::string start = "gcnav: standard input:";
  const std::string middle =
      ": error: the input ended in the middle of a problem, where the ";
  const Case cases[] = {
      {"10\n", start + "2" + middle + "departure longitude was due\n"},
      {"10\n20\n", start + "3" + middle + "heading (or an empty line) was due\n"},
      {"10\n20\n45\n", start + "4" + middle + "distance was due\n"},
      {"10\n20\n\n", start + "4" + middle + "arrival latitude was due\n"},
      {"10\n20\n\n11", start + "5" + middle + "arrival longitude was due\n"},
      {kBefore + "10\n20", start + "7" + middle + "heading (or an empty line) was due\n"},
  };
  for (const Case& c : cases) {
    // The inputs hold whole degrees, valid in both notations, so one expected message serves for
    // both runs.
    for (const bool degrees : {false, true}) {
      const std::vector<std::string> args =
          degrees ? std::vector<std::string>{"--angles=degrees"}
                  : std::vector<std::string>{};
      const RunResult run = run_gcnav(RunOptions{.args = args, .input = c.input});
      EXPECT_EQ(run.exit_code(), 1) << c.input;
      EXPECT_EQ(run.err, c.message) << c.input;
    }
  }
  TempDir directory;
  // The tab in the file's name is there for the message: a control character must appear in it
  // escaped.
  write_file(directory / "short\tpassage", "10\n20\n45\n");
  const RunResult filed = run_gcnav(
      RunOptions{.args = {"short\tpassage"}, .directory = directory.path().string()});
  EXPECT_EQ(filed.err, "gcnav: short\\tpassage:4" + middle + "distance was due\n");
}

}  // namespace
