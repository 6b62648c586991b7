#pragma once
// The receiving side of the engine's subject-observer pair (see Observable). An observer keeps
// no list of what it observes: it must detach itself from its observables before it is
// destroyed. Not synchronised.

class Observable;

class Observer {
public:
    virtual ~Observer() = default;
    // The observable changed. Nothing in the base.
    virtual void update(Observable* changed) { (void)changed; }
    // The observable is being destroyed; it is still whole but must not be attached to again.
    // Nothing in the base.
    virtual void disconnect(Observable* dying) { (void)dying; }
};
