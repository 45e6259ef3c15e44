/* The floor of the end-to-end benchmark: what printf alone costs.
 *
 *   gcnav_floor REFERENCE OUTPUT
 *
 * Reads a report that gcnav wrote (REFERENCE), takes every line apart into
 * the values it was printed from, and then, on its own clock, prints all of
 * them again to OUTPUT with fprintf and the very format strings of gcnav's
 * lines, one call per line, through a stream buffer as large as gcnav's. The
 * result is byte for byte the reference (bench/run.py checks it); the clock
 * covers only opening, printing and closing OUTPUT, so the floor does none of
 * the reading, solving or converting that gcnav does. Prints the seconds on
 * that clock and the number of lines to standard output.
 *
 * The values are those the reference shows (18.52 km printed as "   19" is
 * printed again from 19.0), which costs printf no more than the unrounded
 * value would. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#define LINE_CAPACITY 512
#define NAME_CAPACITY 8
#define OUTPUT_BUFFER_BYTES (1 << 16) /* as gcnav's */

enum kind {
  DEPARTURE,
  ARRIVAL_ECHO,
  HEADING_OF_DEPARTURE,
  ARRIVAL_LATITUDE,
  ARRIVAL_LONGITUDE,
  DISTANCE,
  HEADING_OF_ARRIVAL,
  WAYPOINT,
  COMPOSITE,
  COMPOSITE_NONE,
  LIMIT_REACHED,
  LIMIT_LEFT
};

/* One position or heading: three numbers and a letter or a name. */
struct angle {
  int d, m, s;
  char letter;
  char name[NAME_CAPACITY];
};

#define PHRASE_CAPACITY 48

struct line {
  enum kind kind;
  double x[3];
  struct angle a[3];
  char phrase[PHRASE_CAPACITY]; /* of a "Composite track none" line */
};

static const char *const FORMAT_DEPARTURE =
    "Departure from:\t%4d\xF8%2d'%2d\" %c %4d\xF8%2d'%2d\" %c\n";
static const char *const FORMAT_ARRIVAL_ECHO =
    "Arrival at:\t%4d\xF8%2d'%2d\" %c %4d\xF8%2d'%2d\" %c\n";
static const char *const FORMAT_HEADING_OF_DEPARTURE =
    "Heading of departure %4d\xF8%2d'%2d\" (%s)\n";
static const char *const FORMAT_ARRIVAL_LATITUDE =
    "Arrival at latitude  %4d\xF8%2d'%2d\" %c\n";
static const char *const FORMAT_ARRIVAL_LONGITUDE =
    "Arrival at longitude %4d\xF8%2d'%2d\" %c\n";
static const char *const FORMAT_DISTANCE =
    "Distance %8.3f naut. miles, %8.3f km, %8.3f miles\n";
static const char *const FORMAT_HEADING_OF_ARRIVAL =
    "Heading of arrival   %4d\xF8%2d'%2d\" (%s)\n";
static const char *const FORMAT_WAYPOINT =
    "(%5.0f km %4.1f%%) Now at %4d\xF8%2d'%2d\" %c %4d\xF8%2d'%2d\" %c, "
    "Heading %4d\xF8%2d'%2d\" (%s)\n";

static int starts(const char *text, const char *prefix) {
  return strncmp(text, prefix, strlen(prefix)) == 0;
}

static const char *const FORMAT_COMPOSITE =
    "Composite track %8.3f naut. miles, course %4d\xF8%2d'%2d\" (%s), "
    "%8.3f naut. miles longer\n";
static const char *const FORMAT_COMPOSITE_NONE =
    "Composite track none: %s %4d\xF8%2d'%2d\"\n";
static const char *const FORMAT_LIMIT_REACHED =
    "Limit reached at %4d\xF8%2d'%2d\" %c %4d\xF8%2d'%2d\" %c, "
    "%9.3f naut. miles from departure\n";
static const char *const FORMAT_LIMIT_LEFT =
    "Limit left at    %4d\xF8%2d'%2d\" %c %4d\xF8%2d'%2d\" %c, "
    "%9.3f naut. miles from departure\n";

/* Takes one reference line apart; returns 0 for a line of no known form. */
static int parse(const char *text, struct line *l) {
  struct angle *a = l->a;
  if (starts(text, "Departure from:") || starts(text, "Arrival at:\t")) {
    l->kind = text[0] == 'D' ? DEPARTURE : ARRIVAL_ECHO;
    const char *values = strchr(text, '\t');
    return sscanf(values, "%d\xF8%d'%d\" %c %d\xF8%d'%d\" %c", &a[0].d, &a[0].m, &a[0].s,
                  &a[0].letter, &a[1].d, &a[1].m, &a[1].s, &a[1].letter) == 8;
  }
  if (starts(text, "Heading of departure ") || starts(text, "Heading of arrival ")) {
    l->kind = text[11] == 'd' ? HEADING_OF_DEPARTURE : HEADING_OF_ARRIVAL;
    return sscanf(text + 21, "%d\xF8%d'%d\" (%7[^)])", &a[0].d, &a[0].m, &a[0].s,
                  a[0].name) == 4;
  }
  if (starts(text, "Arrival at latitude ") || starts(text, "Arrival at longitude ")) {
    l->kind = text[12] == 'a' ? ARRIVAL_LATITUDE : ARRIVAL_LONGITUDE;
    return sscanf(text + 21, "%d\xF8%d'%d\" %c", &a[0].d, &a[0].m, &a[0].s,
                  &a[0].letter) == 4;
  }
  if (starts(text, "Distance ")) {
    l->kind = DISTANCE;
    return sscanf(text, "Distance %lf naut. miles, %lf km, %lf miles", &l->x[0], &l->x[1],
                  &l->x[2]) == 3;
  }
  if (starts(text, "(")) {
    l->kind = WAYPOINT;
    return sscanf(text,
                  "(%lf km %lf%%) Now at %d\xF8%d'%d\" %c %d\xF8%d'%d\" %c, "
                  "Heading %d\xF8%d'%d\" (%7[^)])",
                  &l->x[0], &l->x[1], &a[0].d, &a[0].m, &a[0].s, &a[0].letter, &a[1].d,
                  &a[1].m, &a[1].s, &a[1].letter, &a[2].d, &a[2].m, &a[2].s,
                  a[2].name) == 14;
  }
  if (starts(text, "Composite track none: ")) {
    l->kind = COMPOSITE_NONE;
    const char *limit = strstr(text, "within ");
    if (limit == NULL) limit = strstr(text, "beyond ");
    if (limit == NULL) return 0;
    const size_t length = (size_t)(limit - text) + 6 - strlen("Composite track none: ");
    if (length >= PHRASE_CAPACITY) return 0;
    memcpy(l->phrase, text + strlen("Composite track none: "), length);
    l->phrase[length] = '\0';
    return sscanf(limit + 6, "%d\xF8%d'%d\"", &a[0].d, &a[0].m, &a[0].s) == 3;
  }
  if (starts(text, "Composite track ")) {
    l->kind = COMPOSITE;
    return sscanf(text,
                  "Composite track %lf naut. miles, course %d\xF8%d'%d\" (%7[^)]), "
                  "%lf naut. miles longer",
                  &l->x[0], &a[0].d, &a[0].m, &a[0].s, a[0].name, &l->x[1]) == 6;
  }
  if (starts(text, "Limit reached at ") || starts(text, "Limit left at    ")) {
    l->kind = text[6] == 'r' ? LIMIT_REACHED : LIMIT_LEFT;
    return sscanf(text + 17, "%d\xF8%d'%d\" %c %d\xF8%d'%d\" %c, %lf", &a[0].d, &a[0].m,
                  &a[0].s, &a[0].letter, &a[1].d, &a[1].m, &a[1].s, &a[1].letter,
                  &l->x[0]) == 9;
  }
  return 0;
}

static void print(FILE *out, const struct line *l) {
  const struct angle *a = l->a;
  switch (l->kind) {
    case DEPARTURE:
    case ARRIVAL_ECHO:
      fprintf(out, l->kind == DEPARTURE ? FORMAT_DEPARTURE : FORMAT_ARRIVAL_ECHO, a[0].d,
              a[0].m, a[0].s, a[0].letter, a[1].d, a[1].m, a[1].s, a[1].letter);
      break;
    case HEADING_OF_DEPARTURE:
    case HEADING_OF_ARRIVAL:
      fprintf(out,
              l->kind == HEADING_OF_DEPARTURE ? FORMAT_HEADING_OF_DEPARTURE
                                              : FORMAT_HEADING_OF_ARRIVAL,
              a[0].d, a[0].m, a[0].s, a[0].name);
      break;
    case ARRIVAL_LATITUDE:
    case ARRIVAL_LONGITUDE:
      fprintf(out,
              l->kind == ARRIVAL_LATITUDE ? FORMAT_ARRIVAL_LATITUDE
                                          : FORMAT_ARRIVAL_LONGITUDE,
              a[0].d, a[0].m, a[0].s, a[0].letter);
      break;
    case DISTANCE:
      fprintf(out, FORMAT_DISTANCE, l->x[0], l->x[1], l->x[2]);
      break;
    case WAYPOINT:
      fprintf(out, FORMAT_WAYPOINT, l->x[0], l->x[1], a[0].d, a[0].m, a[0].s, a[0].letter,
              a[1].d, a[1].m, a[1].s, a[1].letter, a[2].d, a[2].m, a[2].s, a[2].name);
      break;
    case COMPOSITE:
      fprintf(out, FORMAT_COMPOSITE, l->x[0], a[0].d, a[0].m, a[0].s, a[0].name, l->x[1]);
      break;
    case COMPOSITE_NONE:
      fprintf(out, FORMAT_COMPOSITE_NONE, l->phrase, a[0].d, a[0].m, a[0].s);
      break;
    case LIMIT_REACHED:
    case LIMIT_LEFT:
      fprintf(out, l->kind == LIMIT_REACHED ? FORMAT_LIMIT_REACHED : FORMAT_LIMIT_LEFT,
              a[0].d, a[0].m, a[0].s, a[0].letter, a[1].d, a[1].m, a[1].s, a[1].letter,
              l->x[0]);
      break;
  }
}

static double seconds_now(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

int main(int argc, char **argv) {
  if (argc != 3) {
    fputs("usage: gcnav_floor REFERENCE OUTPUT\n", stderr);
    return 2;
  }
  FILE *reference = fopen(argv[1], "r");
  if (reference == NULL) {
    perror(argv[1]);
    return 1;
  }
  size_t count = 0, capacity = 1 << 16;
  struct line *lines = malloc(capacity * sizeof *lines);
  char text[LINE_CAPACITY];
  while (lines != NULL && fgets(text, sizeof text, reference) != NULL) {
    if (count == capacity) {
      capacity *= 2;
      lines = realloc(lines, capacity * sizeof *lines);
      if (lines == NULL) break;
    }
    memset(&lines[count], 0, sizeof lines[count]);
    if (!parse(text, &lines[count])) {
      fprintf(stderr, "gcnav_floor: line %zu of no known form: %s", count + 1, text);
      return 1;
    }
    ++count;
  }
  fclose(reference);
  if (lines == NULL) {
    fputs("gcnav_floor: out of memory\n", stderr);
    return 1;
  }

  static char buffer[OUTPUT_BUFFER_BYTES];
  const double start = seconds_now();
  FILE *out = fopen(argv[2], "w");
  if (out == NULL) {
    perror(argv[2]);
    return 1;
  }
  setvbuf(out, buffer, _IOFBF, sizeof buffer);
  for (size_t i = 0; i < count; ++i) print(out, &lines[i]);
  if (fclose(out) != 0) {
    perror(argv[2]);
    return 1;
  }
  const double elapsed = seconds_now() - start;
  printf("%.9f %zu\n", elapsed, count);
  free(lines);
  return 0;
}
