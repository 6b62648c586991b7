#pragma once
// What a proxy covers and who learns of its end: the scope hint and the images (recorded by each
// layer's BeginProxy), and two signals the layer stack emits when the proxy ends. A caller makes
// a record, connects its slots to the signals and hands it to LayerStack::BeginProxy, which takes
// the signals over; the stack keeps its own record for the proxy that runs.

#include "awRTBSignal.h"

#include <cstdint>
#include <memory>

class ProxyParameters {
public:
    enum ScopeHint : std::int32_t {
        // A transform of whole layers: bounds are shrunk and the stencil collapsed first.
        eScopeWholeLayers = 0,
        // Any other value: a light preview (the brush preview passes 1) whose working images read
        // through to the untouched ones without copying pixels.
        eScopePreview = 1,
    };
    enum Images : std::int32_t {
        eImagesLayer = 1, // every caller passes 1
    };

    // Emitted when the proxy ends with the number and the indices of the layers it covered.
    using EndSignal = awRTB::Signal<int, int*>;
    // Emitted before EndSignal with (accept, count, indices); a slot that wants EndSignal sent
    // sets *accept. Without connections EndSignal is not sent.
    using EndQuerySignal = awRTB::Signal<bool*, int, int*>;

    // Hint 0, images 1 and two new signals.
    ProxyParameters();
    ProxyParameters(ScopeHint hint, Images images);
    ~ProxyParameters();
    ProxyParameters(const ProxyParameters&) = delete;
    // Moves: hint and images are copied, this record's signals are destroyed (their connections
    // with them) and other's are taken over, leaving other without signals.
    ProxyParameters& operator=(ProxyParameters& other);

    ScopeHint GetScopeHint() const { return m_scopeHint; }
    Images GetImages() const { return m_images; }
    // Whether a live transform of the current layer alone may be shown at the display's
    // resolution while the display is zoomed out (LayerStack::GetViewPreviewImage); off unless
    // set.
    void SetViewResolutionPreview(bool on) { m_viewResolution = on; }
    bool GetViewResolutionPreview() const { return m_viewResolution; }
    // Null once taken over by another record or released.
    EndSignal* GetEndSignal() const { return m_endSignal.get(); }
    EndQuerySignal* GetEndQuerySignal() const { return m_endQuerySignal.get(); }
    // Hands both signals to the caller; the record keeps none.
    std::unique_ptr<EndSignal> TakeEndSignal() { return std::move(m_endSignal); }
    std::unique_ptr<EndQuerySignal> TakeEndQuerySignal() { return std::move(m_endQuerySignal); }

private:
    ScopeHint m_scopeHint = eScopeWholeLayers;
    Images m_images = eImagesLayer;
    bool m_viewResolution = false;
    std::unique_ptr<EndSignal> m_endSignal;
    std::unique_ptr<EndQuerySignal> m_endQuerySignal;
};
