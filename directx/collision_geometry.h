// Shape tests for the scripts' collision functions: circles and wide segments (a segment with a
// thickness, that is a rectangle centred on it). Pure functions on screen pixels.
#pragma once

bool IsIntersectedCircleCircle(double x1, double y1, double r1, double x2, double y2, double r2);

// The wide segment (x1, y1)-(x2, y2) of width w against the circle at (cx, cy) of radius r.
bool IsIntersectedLineCircle(double x1, double y1, double x2, double y2, double w, double cx,
                             double cy, double r);

// The first wide segment against the second. Not symmetric: only the first rectangle's corners
// are tested against the second rectangle.
bool IsIntersectedLineLine(double x1, double y1, double x2, double y2, double w1, double x3,
                           double y3, double x4, double y4, double w2);
