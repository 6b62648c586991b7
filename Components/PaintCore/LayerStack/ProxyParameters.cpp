// The record a proxy is started with.

#include "ProxyParameters.h"

ProxyParameters::ProxyParameters() : ProxyParameters(eScopeWholeLayers, eImagesLayer) {}

// The signals exist as soon as the record does, so slots can be connected at once.
// m_viewResolution is not listed and starts false.
ProxyParameters::ProxyParameters(ScopeHint hint, Images images)
    : m_scopeHint(hint), m_images(images), m_endSignal(new EndSignal), m_endQuerySignal(new EndQuerySignal)
{
}

ProxyParameters::~ProxyParameters() = default;

ProxyParameters& ProxyParameters::operator=(ProxyParameters& other)
{
    if (&other == this)
        return *this;
    m_scopeHint = other.m_scopeHint;
    m_images = other.m_images;
    m_viewResolution = other.m_viewResolution;
    // From here other returns null for its signals, so its slots must be connected before the
    // assignment.
    m_endSignal = std::move(other.m_endSignal);
    m_endQuerySignal = std::move(other.m_endQuerySignal);
    return *this;
}
