#pragma once
// A stream of positions handed out one at a time: a stroke hands its dab positions to a painter
// this way, computing each (and preparing the stamp for it) only when the painter asks.

template <class T, class Point>
class XYStream {
public:
    virtual ~XYStream() = default;
    // The next position into p: non-zero while there is one, 0 at the end (p is then unchanged).
    virtual int next(Point& p) = 0;
};
