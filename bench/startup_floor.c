/* The start-up floor of the end-to-end benchmark: the least a C program does
 * to answer one direct problem.
 *
 *   gcnav_startup_floor < PROBLEM > REPORT
 *
 * Reads the four value lines of one direct problem from standard input, takes
 * the degrees, minutes and seconds of each apart, and writes four lines of
 * the shape gcnav writes for it (the echo of the departure and the heading,
 * the arrival latitude and longitude) with fprintf. It solves nothing: the
 * arrival lines repeat the departure. bench/run.py times gcnav's start-up and
 * one problem beside this program, so that the ratio of the two is measured
 * on the same machine in the same moment. Uses the C library only, as the
 * smallest program of its kind would. */
#include <stdio.h>

#define LINE_CAPACITY 82 /* as much of a line as gcnav reads, and its end */

struct parts {
  int d, m, s;
};

static struct parts read_parts(void) {
  char line[LINE_CAPACITY];
  struct parts p = {0, 0, 0};
  if (fgets(line, sizeof line, stdin) != NULL) sscanf(line, "%d.%d.%d", &p.d, &p.m, &p.s);
  return p;
}

static int magnitude(int value) { return value < 0 ? -value : value; }

int main(void) {
  const struct parts latitude = read_parts();
  const struct parts longitude = read_parts();
  const struct parts heading = read_parts();
  const struct parts distance = read_parts();
  const char ns = latitude.d < 0 ? 'S' : 'N';
  const char ew = longitude.d < 0 ? 'W' : 'E';
  printf("Departure from:\t%4d\xF8%2d'%2d\" %c %4d\xF8%2d'%2d\" %c\n",
         magnitude(latitude.d), latitude.m, latitude.s, ns, magnitude(longitude.d),
         longitude.m, longitude.s, ew);
  printf("Heading of departure %4d\xF8%2d'%2d\" (%s)\n", heading.d, heading.m, heading.s,
         distance.d >= 0 ? "N" : "S");
  printf("Arrival at latitude  %4d\xF8%2d'%2d\" %c\n", magnitude(latitude.d), latitude.m,
         latitude.s, ns);
  printf("Arrival at longitude %4d\xF8%2d'%2d\" %c\n", magnitude(longitude.d),
         longitude.m, longitude.s, ew);
  return fflush(stdout) == 0 ? 0 : 1;
}
