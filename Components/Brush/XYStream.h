#pragma once
// A stream of points handed out one at a time: the dab positions of a stroke, which the
// painter's stream form of draw_stamps pulls until the stream runs dry.

template <class T, class Point>
class XYStream {
public:
    virtual ~XYStream() = default;
    // The next point into p: non-zero, or 0 when the stream has no further point (p is then
    // left as it was).
    virtual int next(Point& p) = 0;
};
