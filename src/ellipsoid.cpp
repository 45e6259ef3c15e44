#include "ellipsoid.h"

#include "sphere.h"

namespace gcnav {

// Placeholders until the ellipsoid is built: the sphere's answers.
Arrival ellipsoid_arrival(const NavProblem& problem) { return sphere_arrival(problem); }
Track ellipsoid_track(const NavProblem& problem) { return sphere_track(problem); }
EllipsoidCourse ellipsoid_course(const NavProblem& problem) {
  return EllipsoidCourse{problem};
}
Waypoint waypoint_on(const EllipsoidCourse& course, double position) {
  return waypoint_on(sphere_course(course.start), position);
}
Sailings sailings_between(EarthModel, const NavProblem&) { return Sailings{}; }

}  // namespace gcnav
