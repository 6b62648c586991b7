#include "TpNotificationPanePictures.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kNoticeBorder = 14;
constexpr int kNoticeHeight = 656;
constexpr int kNoticeInner = 608;
constexpr int kNoticeTitle = 20;

// The shadow at a distance (points) from the page's edge: dark next to the page, gone at the
// border's outer edge.
TpPictureRgba noticeShadow(float fromPage)
{
    const float t = std::clamp(fromPage / kNoticeBorder, 0.0f, 1.0f);
    const float fade = (1.0f - t) * (1.0f - t);
    return {0.0f, 0.0f, 0.0f, 0.55f * fade};
}

// The title band: a vertical ramp of greys with a light line along its top.
TpPictureRgba noticeTitle(float y)
{
    if (y < 1.0f)
        return {0.55f, 0.55f, 0.58f, 1.0f};
    const float v = 0.38f - 0.14f * (y / kNoticeTitle);
    return {v, v, v + 0.02f, 1.0f};
}

} // namespace

std::vector<TpPicture> TpNotificationPanePictures::all(int scale)
{
    using TpInterfacePictures::sampled;
    std::vector<TpPicture> out;
    // The page lies to the right of the left border, to the left of the right one, below the top
    // one and above the bottom one (pictures run top row first).
    out.push_back(sampled("notification_border_left", kNoticeBorder, kNoticeHeight, scale,
                          [](float x, float) { return noticeShadow(kNoticeBorder - x); }));
    out.push_back(sampled("notification_border_right", kNoticeBorder, kNoticeHeight, scale,
                          [](float x, float) { return noticeShadow(x); }));
    out.push_back(sampled("notification_border_top", kNoticeInner, kNoticeBorder, scale,
                          [](float, float y) { return noticeShadow(kNoticeBorder - y); }));
    out.push_back(sampled("notification_border_bottom", kNoticeInner, kNoticeBorder, scale,
                          [](float, float y) { return noticeShadow(y); }));
    out.push_back(sampled("gallery_title_bg", kNoticeInner, kNoticeTitle, scale,
                          [](float, float y) { return noticeTitle(y); }));
    return out;
}

awUtil::Error TpNotificationPanePictures::writeAll(const awString::IString& folder)
{
    std::vector<TpPicture> pictures = all(1);
    for (TpPicture& picture : all(2))
        pictures.push_back(std::move(picture));
    return TpInterfacePictures::writeInto(folder, pictures);
}
