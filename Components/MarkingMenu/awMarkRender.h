#pragma once
// What items and menus draw through. Coordinates are relative to the menu centre, y up; the
// platform renderer adds its offsets (the centre in view coordinates). Holds nothing.

class awMarkItem;
class awMarkImage;

class awMarkRender {
public:
    virtual ~awMarkRender() = default;
    virtual void drawLine(float x1, float y1, float x2, float y2) = 0;
    virtual void drawBox(float x, float y, float w, float h) = 0;
    virtual void drawDefaultMenuCenter(bool selected) = 0;
    virtual void drawImage(const awMarkImage* image, float x, float y) = 0;  // bottom-left corner
    virtual void drawTextItem(const awMarkItem* item, float x, float y) = 0;
    virtual void drawOptionBox(float x, float y, float size, int state) = 0;
    virtual void offset(float x, float y) = 0;
};
