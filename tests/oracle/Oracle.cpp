// Literal reference forms of the estimators live beside this file; each is
// written in the plain order of evaluation, with no shortcut, so that the fast
// routines of the engine can be compared with it.
namespace ostrevy::oracle {}
