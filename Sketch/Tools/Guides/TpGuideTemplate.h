#pragma once
// The template picture a guide draws under its outline (the French curve's, the ellipse's), read
// through the shared resource manager (made when there is none yet). A picture that cannot be
// read leaves the guide with its outline alone: that is logged once per guide.

#include "awStringIString.h"
#include "awReference.h"

class ilSPMemoryImg;

// The picture called name, or null; guide names the guide in the log line ("ellipse").
aw::Reference<ilSPMemoryImg> TpLoadGuideTemplate(const awString::IString& name, const char* guide);
