#include "routes.h"

namespace gcnav {

struct Routes {};

void begin_route(Routes*, const NavProblem&) {}
void add_route_point(Routes*, const Waypoint&, double) {}
void end_route(Routes*, const Track&) {}

}  // namespace gcnav
