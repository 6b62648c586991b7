#pragma once
// The frame-rate overlay's counter: frames drawn within one second of the stopwatch are counted;
// the first frame after that second restarts the stopwatch and hands the count on (that frame
// itself is not counted, so a steady 30 frames a second reads 29 or 30). A second without frames
// hands nothing on, and the overlay keeps what it last showed.

class TpFrameRateMeter {
public:
    // Starts the stopwatch at now (seconds).
    void start(double now);
    bool isRunning() const { return m_running; }
    // A frame drawn at now: the frames of the second just ended when this frame closes one with
    // at least one frame in it, else 0. Nothing is counted before start().
    unsigned frameDrawn(double now);

private:
    bool m_running = false;
    double m_startedAt = 0.0;
    unsigned m_frames = 0;
};
