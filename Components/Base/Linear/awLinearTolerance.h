#pragma once
// Tolerances shared by every awLinear operation.

namespace awLinear {

inline constexpr double epsilonTol = 1e-12;
inline constexpr double epsilon2Tol = 1e-24;  // epsilonTol squared, for squared lengths
// The square of 1e-5 degrees in radians: below this, the squared sine of the angle between two
// unit directions counts as parallel.
inline constexpr double perpendicular2Tol = 3.046174197867056e-14;
inline constexpr float epsilonTolFlt = 1e-6f;
inline constexpr float epsilon2TolFlt = 1e-12f;

inline constexpr double kPi = 3.14159265358979323846;

inline double toRadians(double degrees) { return degrees * 0.017453292519943295; }
inline double toDegrees(double radians) { return radians * 57.29577951308232; }

}  // namespace awLinear
